#include "pwa/server/http/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>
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
    // Accepted connections inherit it, which saves a setsockopt on each.
    acceptor.set_option(tcp::no_delay(true), ec);
    if (ec) return failed("setsockopt");
    // A connection is handed over once its request has arrived, so its first read never finds
    // the socket empty and waits a turn of the event loop; a client that connects and stays
    // silent costs the kernel a small entry instead of a session until it is handed over
    // anyway, a second later, when its header deadline starts.
    acceptor.set_option(defer_accept(1), ec);
    if (ec) return failed("setsockopt");
    acceptor.listen(backlog(), ec);
    if (ec) return failed("listen");
    // accept4 on it must find the queue empty rather than wait for it.
    acceptor.non_blocking(true, ec);
    if (ec) return failed("ioctl");
  }
  return "";
}

// Asio learns what it needs of a descriptor it adopts from the kernel: FIONBIO before the first
// operation, and an epoll_ctl DEL before the close, since an adopted descriptor might have been
// duplicated. One from accept4 is non-blocking already and this process's alone; said here,
// both calls go. This reaches into Asio's socket state, which its public interface does not
// offer; the names are checked by the compiler against the Asio in use.
struct AdoptedSocket : Socket {
  static void mark(Socket& socket) {
    namespace ops = asio::detail::socket_ops;
    auto& state = (socket.*(&AdoptedSocket::impl_)).get_implementation().state_;
    state = static_cast<ops::state_type>((state | ops::internal_non_blocking) & ~ops::possible_dup);
  }
};

void adopt_accepted(Socket& socket) {
  AdoptedSocket::mark(socket);
}

}  // namespace

std::string check_port_free(const tcp::endpoint& endpoint, bool dual_stack,
                            std::string_view address) {
  if (endpoint.port() == 0) return "";  // the system picks a free one
  asio::io_context io;
  tcp::acceptor probe(io);
  return open_socket(probe, endpoint, dual_stack, address, false, false);
}

Listener::Listener(asio::io_context& io, SessionSet& sessions, Deadlines& deadlines)
    : io_(io),
      sessions_(sessions),
      deadlines_(deadlines),
      acceptor_(io),
      retry_timer_(io),
      grace_timer_(io) {}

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
  while (acceptor_.is_open() && accept_one() == 0) {
  }
}

void Listener::wind_down(std::chrono::milliseconds grace) {
  if (sessions_.winding_down()) return;
  grace_timer_.expires_after(grace);
  grace_timer_.async_wait([this](error_code ec) {
    if (!ec) sessions_.close_all();
  });
  sessions_.wind_down([this] {
    grace_timer_.cancel();
    deadlines_.stop();
  });
}

void Listener::accept() {
  // Under load the queue is seldom empty, so the listener takes what waits and waits on the
  // socket only once it finds none; a batch at a time, so the connections already open get
  // their turns between batches.
  constexpr int batch = 16;
  for (int taken = 0; taken < batch; ++taken) {
    int error = accept_one();
    if (error == 0) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      return acceptor_.async_wait(tcp::acceptor::wait_read, [this](error_code ec) {
        // Cancelled by the stop, which takes the waiting connections itself.
        if (!ec && !stopped_) accept();
      });
    }
    if (error == ECONNABORTED || error == EINTR || error == EPROTO) continue;
    return retry_later(error);
  }
  asio::post(io_, [this] {
    if (!stopped_) accept();
  });
}

int Listener::accept_one() {
  sockaddr_storage address{};
  socklen_t address_size = sizeof address;
  int descriptor = ::accept4(acceptor_.native_handle(), reinterpret_cast<sockaddr*>(&address),
                             &address_size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (descriptor < 0) return errno;
  retry_delay_ = std::chrono::milliseconds(0);
  tcp::endpoint peer;
  if (address_size <= peer.capacity()) {
    std::memcpy(peer.data(), &address, address_size);
    peer.resize(address_size);
  }
  Socket socket(io_.get_executor());
  error_code ec;
  socket.assign(peer.protocol(), descriptor, ec);
  if (ec) {
    ::close(descriptor);
    return ec.value();
  }
  adopt_accepted(socket);
  start_session(std::move(socket), peer, *handler_, *settings_, sessions_, deadlines_);
  return 0;
}

void Listener::retry_later(int error) {
  // Out of descriptors or memory: wait a little and go on accepting, ever more patiently.
  retry_delay_ = std::min<std::chrono::milliseconds>(
      retry_delay_.count() == 0 ? std::chrono::milliseconds(5) : retry_delay_ * 2,
      std::chrono::seconds(1));
  log_error("http: accept: " + error_code(error, boost::system::system_category()).message() +
            "; retrying in " + std::to_string(retry_delay_.count()) + "ms");
  retry_timer_.expires_after(retry_delay_);
  retry_timer_.async_wait([this](error_code wait_ec) {
    if (!wait_ec && !stopped_) accept();
  });
}

}  // namespace pwa::server
