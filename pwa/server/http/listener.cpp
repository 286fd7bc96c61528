#include "pwa/server/http/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ip/v6_only.hpp>
#include <fstream>

#include "pwa/server/http/error_log.h"
#include "pwa/server/http/listen_address.h"

namespace pwa::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

using reuse_port = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;
using defer_accept = asio::detail::socket_option::integer<IPPROTO_TCP, TCP_DEFER_ACCEPT>;

// The longest listen queue the system allows: bursts of new connections wait there instead of
// being refused while the threads catch up.
int backlog() {
  static const int longest = [] {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 0;
    if (in >> value && value > 0) return value;
    return static_cast<int>(asio::socket_base::max_listen_connections);
  }();
  return longest;
}

std::string open_socket(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, bool dual_stack,
                        std::string_view address, bool shared, bool listen) {
  error_code ec;
  auto failed = [&](std::string_view operation) {
    error_code ignored;
    acceptor.close(ignored);
    return "listen tcp " + std::string(address) + ": " + std::string(operation) + ": " +
           lowercase(ec.message());
  };
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed("socket");
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec && shared) acceptor.set_option(reuse_port(true), ec);
  if (ec) return failed("setsockopt");
  if (dual_stack && endpoint.address().is_v6()) {
    acceptor.set_option(asio::ip::v6_only(false), ec);
    if (ec) return failed("setsockopt");
  }
  acceptor.bind(endpoint, ec);
  if (ec) return failed("bind");
  if (listen) {
    // A connection is handed over once its request has arrived, so its first read never finds
    // the socket empty and waits a turn of the event loop; a client that connects and stays
    // silent costs the kernel a small entry instead of a session until it is handed over
    // anyway, a second later, when its header deadline starts.
    acceptor.set_option(defer_accept(1), ec);
    if (ec) return failed("setsockopt");
    acceptor.listen(backlog(), ec);
    if (ec) return failed("listen");
  }
  return "";
}

}  // namespace

std::string check_port_free(const tcp::endpoint& endpoint, bool dual_stack,
                            std::string_view address) {
  if (endpoint.port() == 0) return "";  // the system picks a free one
  asio::io_context io;
  tcp::acceptor probe(io);
  return open_socket(probe, endpoint, dual_stack, address, false, false);
}

Listener::Listener(asio::io_context& io, SessionSet& sessions)
    : io_(io), sessions_(sessions), acceptor_(io), retry_timer_(io), grace_timer_(io) {}

// Sessions may outlive the listener, ended when their context goes; they must not call it.
Listener::~Listener() {
  sessions_.forget_when_empty();
}

std::string Listener::open(const tcp::endpoint& endpoint, bool dual_stack,
                           std::string_view address) {
  return open_socket(acceptor_, endpoint, dual_stack, address, true, true);
}

unsigned short Listener::port() const {
  error_code ec;
  auto endpoint = acceptor_.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void Listener::close() {
  error_code ignored;
  acceptor_.close(ignored);
}

void Listener::start(const Handler& handler, const SessionSettings& settings) {
  handler_ = &handler;
  settings_ = &settings;
  if (!stopped_ && acceptor_.is_open()) accept();
}

void Listener::stop_accepting() {
  if (!stopped_ && handler_ && acceptor_.is_open()) take_waiting_connections();
  stopped_ = true;
  close();
  retry_timer_.cancel();
}

void Listener::take_waiting_connections() {
  error_code ec;
  acceptor_.non_blocking(true, ec);
  while (!ec) {
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (!ec) serve(std::move(socket));
  }
}

void Listener::wind_down(std::chrono::milliseconds grace) {
  if (sessions_.winding_down()) return;
  grace_timer_.expires_after(grace);
  grace_timer_.async_wait([this](error_code ec) {
    if (!ec) sessions_.close_all();
  });
  sessions_.wind_down([this] { grace_timer_.cancel(); });
}

void Listener::accept() {
  acceptor_.async_accept(
      io_, [this](error_code ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
}

void Listener::on_accept(error_code ec, tcp::socket socket) {
  // One accepted just before the stop has its request with it, and is answered like the rest.
  if (stopped_) {
    if (!ec) serve(std::move(socket));
    return;
  }
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    // Out of descriptors or memory: wait a little and go on accepting, ever more patiently.
    retry_delay_ = std::min<std::chrono::milliseconds>(
        retry_delay_.count() == 0 ? std::chrono::milliseconds(5) : retry_delay_ * 2,
        std::chrono::seconds(1));
    log_error("http: accept: " + ec.message() + "; retrying in " +
              std::to_string(retry_delay_.count()) + "ms");
    retry_timer_.expires_after(retry_delay_);
    retry_timer_.async_wait([this](error_code wait_ec) {
      if (!wait_ec && !stopped_) accept();
    });
    return;
  }
  retry_delay_ = std::chrono::milliseconds(0);
  serve(std::move(socket));
  accept();
}

void Listener::serve(tcp::socket socket) {
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  start_session(std::move(socket), *handler_, *settings_, sessions_);
}

}  // namespace pwa::server
