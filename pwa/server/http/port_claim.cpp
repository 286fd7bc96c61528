#include "pwa/server/http/port_claim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pwa::server {

PortClaim::~PortClaim() {
  release();
}

std::string PortClaim::claim(unsigned short port) {
  release();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::system_category().message(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The leading NUL puts the name in the abstract namespace: no file, gone with the process.
  std::string name = std::string(1, '\0') + "pwa-http-port-" + std::to_string(port);
  std::memcpy(address.sun_path, name.data(), name.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    int error = errno;
    ::close(fd);
    return error == EADDRINUSE ? "address already in use" : std::system_category().message(error);
  }
  fd_ = fd;
  return "";
}

void PortClaim::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace pwa::server
