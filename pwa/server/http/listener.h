#pragma once

// One thread's acceptor. Every thread has its own socket on the same port (SO_REUSEPORT), so
// the kernel spreads new connections over the threads and a connection never changes thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "pwa/server/http/session.h"
#include "pwa/server/http/session_settings.h"

namespace pwa::server {

class Listener {
 public:
  Listener(boost::asio::io_context& io, SessionSet& sessions, Deadlines& deadlines);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds and listens on `endpoint`; returns the error text ("" on success), which names
  // `address` as given.
  std::string open(const boost::asio::ip::tcp::endpoint& endpoint, bool dual_stack,
                   std::string_view address);
  bool is_open() const { return acceptor_.is_open(); }
  unsigned short port() const;
  void close();

  // These run on the listener's own thread.
  void start(const Handler& handler, const SessionSettings& settings);
  // The first step of a stop: the connections already waiting in the kernel's queue are
  // taken, for their requests have come with them, and the acceptor closes. Once every
  // thread's acceptor is closed, new connections are refused rather than queued on a socket
  // that would reset them when it closes.
  void stop_accepting();
  // The second step: the connections close as their answers finish (SessionSet::wind_down),
  // and whatever is still open after `grace` closes then.
  void wind_down(std::chrono::milliseconds grace);

 private:
  // Takes the connections waiting, a batch at a time, then waits for more.
  void accept();
  // Takes one waiting connection and starts serving it; the errno of the failure, if any.
  int accept_one();
  void retry_later(int error);
  void take_waiting_connections();

  boost::asio::io_context& io_;
  SessionSet& sessions_;
  Deadlines& deadlines_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_timer_;
  boost::asio::steady_timer grace_timer_;
  std::chrono::milliseconds retry_delay_{0};
  const Handler* handler_ = nullptr;
  const SessionSettings* settings_ = nullptr;
  bool stopped_ = false;
};

// Whether `endpoint`'s port is free for a new group of listeners; the text of the failure
// otherwise. A server already listening there with SO_REUSEPORT would take a share of the
// connections silently, so this binds without it.
std::string check_port_free(const boost::asio::ip::tcp::endpoint& endpoint, bool dual_stack,
                            std::string_view address);

}  // namespace pwa::server
