#pragma once

// Loopback ports for the programs that tests start: one held open, one free a moment ago, and
// a start that is tried again on another port when someone else took the first.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

namespace test_support {

// A socket listening on a free loopback port, which it writes to `port`.
inline int listen_on_loopback(unsigned short& port, int backlog = 16) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A free loopback port, listened on so that nobody else can listen there until it is released.
class HeldPort {
 public:
  HeldPort() : fd_(listen_on_loopback(port_, 4)) {}
  ~HeldPort() { release(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  unsigned short port() const { return port_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  unsigned short port_ = 0;
  int fd_ = -1;
};

// A port nobody listens on: free a moment ago, and refusing connections until someone takes it,
// which start_on_free_port() allows for.
inline unsigned short free_port() {
  HeldPort held;
  return held.port();
}

// `start(port)` run with free ports until the program it starts accepts connections there; a
// start whose program ends (its port taken meanwhile, say) is tried again, up to three times.
// Failures are reported to the test, naming `what`, and give null.
template <class Start>
auto start_on_free_port(unsigned short& port, const char* what, Start start)
    -> decltype(start(port)) {
  using namespace std::chrono_literals;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = free_port();
    auto process = start(port);
    if (process->wait_until_accepting(port)) return process;
    if (!process->wait_for_exit(0ms)) {
      ADD_FAILURE() << what << " neither accepted connections nor ended";
      return nullptr;
    }
    if (attempt == 2) ADD_FAILURE() << what << " ended: " << read_file(process->error_file());
  }
  return nullptr;
}

}  // namespace test_support
