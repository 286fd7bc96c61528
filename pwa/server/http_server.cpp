#include "pwa/server/http_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pwa/server/fatal_log.h"

namespace pwa::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::size_t header_limit = 8 * 1024;
constexpr std::string_view continue_line = "HTTP/1.1 100 Continue\r\n\r\n";

// The form origin servers must send the Date field in ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string http_date() {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday],
                utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

bool has_body(http::status status) {
  return static_cast<unsigned>(status) >= 200 && status != http::status::no_content &&
         status != http::status::not_modified;
}

Response plain_answer(http::status status, unsigned version) {
  Response response{status, version};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::to_string(static_cast<unsigned>(status)) + " " +
                    std::string(http::obsolete_reason(status)) + "\n";
  return response;
}

// Fits the handler's answer to the request: version, keep-alive, Date, and framing by
// Content-Length. Returns whether the connection stays open afterwards.
bool frame(Response& response, const Request& request) {
  response.version(11);
  bool keep_alive = request.keep_alive() && response.keep_alive();
  response.version(request.version());
  response.keep_alive(keep_alive);
  if (response.count(http::field::date) == 0) response.set(http::field::date, http_date());
  response.erase(http::field::transfer_encoding);

  if (!has_body(response.result())) {
    // No body and no length: Beast's prepare_payload would add "Content-Length: 0" here.
    response.body().clear();
    response.erase(http::field::content_length);
  } else if (request.method() == http::verb::head) {
    // The length a GET would get; an empty body (a compressed answer to HEAD) keeps whatever
    // length the handler named, if any.
    if (!response.body().empty()) response.content_length(response.body().size());
    response.body().clear();
  } else {
    response.prepare_payload();
  }
  return keep_alive;
}

// Errors that a client causes by leaving, stalling or being stopped; they end the connection
// without a word.
bool expected(const beast::error_code& ec) {
  return ec == beast::error::timeout || ec == http::error::end_of_stream ||
         ec == http::error::partial_message || ec == asio::error::operation_aborted ||
         ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == asio::error::not_connected ||
         ec == asio::error::bad_descriptor || ec == asio::error::connection_aborted ||
         ec == asio::error::timed_out;
}

class Session;

// The open connections, so that stop() can close them.
class SessionRegistry {
 public:
  void add(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    sessions_.emplace(session.get(), session);
  }
  void remove(Session* session) {
    std::lock_guard lock(mutex_);
    sessions_.erase(session);
  }
  void close_all();

 private:
  std::mutex mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
};

std::string client_address(const tcp::socket& socket) {
  beast::error_code ec;
  auto address = socket.remote_endpoint(ec).address();
  if (ec) return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

// One connection. Everything it does runs on its own strand, one step at a time.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const ClientHandler& handler, const HttpServer::Options& options,
          SessionRegistry& registry)
      : stream_(std::move(socket)),
        client_(client_address(stream_.socket())),
        handler_(handler),
        options_(options),
        registry_(registry) {}
  ~Session() { registry_.remove(this); }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      self->stream_.expires_after(self->options_.header_timeout);
      self->read_header();
    });
  }

  void close() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->shut(); });
  }

 private:
  // Between requests the connection may idle; once the next one starts, its header is due
  // within header_timeout.
  void wait_for_request() {
    if (buffer_.size() > 0) {
      stream_.expires_after(options_.header_timeout);
      return read_header();
    }
    stream_.expires_after(options_.idle_timeout);
    stream_.async_read_some(
        buffer_.prepare(1024),
        beast::bind_front_handler(&Session::on_first_bytes, shared_from_this()));
  }

  void on_first_bytes(beast::error_code ec, std::size_t size) {
    if (ec) return fail(ec, "read");
    buffer_.commit(size);
    stream_.expires_after(options_.header_timeout);
    read_header();
  }

  void read_header() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    parser_->body_limit(options_.body_limit);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec) return read_failed(ec);
    if (parser_->is_done()) return respond();
    stream_.expires_after(options_.idle_timeout);
    const auto& header = parser_->get();
    if (header.version() >= 11 && beast::iequals(header[http::field::expect], "100-continue")) {
      return asio::async_write(
          stream_, asio::buffer(continue_line.data(), continue_line.size()),
          beast::bind_front_handler(&Session::on_continue_sent, shared_from_this()));
    }
    read_body();
  }

  void on_continue_sent(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "write");
    read_body();
  }

  void read_body() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::on_body, shared_from_this()));
  }

  void on_body(beast::error_code ec, std::size_t) {
    if (ec) return read_failed(ec);
    respond();
  }

  void read_failed(beast::error_code ec) {
    if (ec == http::error::header_limit)
      return reject(http::status::request_header_fields_too_large);
    if (ec == http::error::body_limit) return reject(http::status::payload_too_large);
    if (ec.category() == beast::http::make_error_code(http::error::bad_method).category() &&
        !expected(ec)) {
      return reject(http::status::bad_request);
    }
    fail(ec, "read");
  }

  void respond() {
    Request request = parser_->release();
    try {
      response_ = handler_(request, client_);
    } catch (...) {
      // A handler bug costs its request, never the process.
      response_ = plain_answer(http::status::internal_server_error, request.version());
    }
    bool keep_alive = frame(response_, request);
    write(keep_alive);
  }

  // An answer to a request that could not be read, after which the connection closes.
  void reject(http::status status) {
    response_ = plain_answer(status, 11);
    response_.set(http::field::date, http_date());
    response_.keep_alive(false);
    response_.prepare_payload();
    rejected_ = true;
    write(false);
  }

  void write(bool keep_alive) {
    keep_alive_ = keep_alive;
    serializer_.emplace(response_);
    write_some();
  }

  // Each piece has idle_timeout to leave, so a large answer to a slow client goes through
  // while a client that stops reading is dropped.
  void write_some() {
    stream_.expires_after(options_.idle_timeout);
    http::async_write_some(stream_, *serializer_,
                           beast::bind_front_handler(&Session::on_write_some, shared_from_this()));
  }

  void on_write_some(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "write");
    if (!serializer_->is_done()) return write_some();
    serializer_.reset();
    if (rejected_) return drain();
    if (!keep_alive_) return shut();
    response_ = {};
    wait_for_request();
  }

  // After a rejection the client may still be sending; closing on unread bytes would reset
  // the connection and could lose the answer, so the rest is read and dropped for a while.
  void drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(options_.header_timeout);
    read_and_drop();
  }

  void read_and_drop() {
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->shut();
                              self->read_and_drop();
                            });
  }

  void fail(beast::error_code ec, std::string_view what) {
    if (!expected(ec)) log_error("http: " + std::string(what) + ": " + ec.message());
    shut();
  }

  void shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Response response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  bool keep_alive_ = false;
  bool rejected_ = false;
  std::array<char, 4096> scratch_;
  std::string client_;
  const ClientHandler& handler_;
  const HttpServer::Options& options_;
  SessionRegistry& registry_;
};

void SessionRegistry::close_all() {
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& [pointer, session] : sessions_) {
      if (auto alive = session.lock()) open.push_back(std::move(alive));
    }
  }
  // Outside the lock: dropping the last reference runs ~Session, which takes it.
  for (auto& session : open) session->close();
}

std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

struct HttpServer::Impl {
  Impl(ClientHandler client_handler, Options server_options)
      : handler(std::move(client_handler)),
        options(server_options),
        strand(asio::make_strand(io)),
        acceptor(strand),
        signals(strand),
        retry_timer(strand) {
    this->options.threads = std::max(1, this->options.threads);
  }

  std::string listen(std::string_view address);
  std::string open(const tcp::endpoint& endpoint, bool dual_stack, std::string_view address);
  void accept();
  void on_accept(beast::error_code ec, tcp::socket socket);
  void shutdown();
  void serve();

  ClientHandler handler;
  Options options;
  // Sessions leave the registry as they end, also when the io_context is destroyed, so the
  // registry is declared (and outlives it) first.
  SessionRegistry sessions;
  asio::io_context io;
  asio::strand<asio::io_context::executor_type> strand;  // the listener's own steps
  tcp::acceptor acceptor;
  asio::signal_set signals;
  asio::steady_timer retry_timer;
  std::chrono::milliseconds retry_delay{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> running{false};
  std::mutex error_mutex;
  std::string error;
};

std::string HttpServer::Impl::listen(std::string_view address) {
  std::string prefix = "listen tcp: address " + std::string(address) + ": ";
  std::string_view host, port;
  if (address.starts_with('[')) {
    auto close = address.find(']');
    if (close == std::string_view::npos) return prefix + "missing ']' in address";
    host = address.substr(1, close - 1);
    auto rest = address.substr(close + 1);
    if (!rest.starts_with(':')) return prefix + "missing port in address";
    port = rest.substr(1);
  } else {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return prefix + "missing port in address";
    host = address.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return prefix + "too many colons in address";
    port = address.substr(colon + 1);
  }
  unsigned number = 0;
  for (char c : port) {
    if (c < '0' || c > '9' || (number = number * 10 + (c - '0')) > 65535) {
      return prefix + "invalid port";
    }
  }
  auto port_number = static_cast<unsigned short>(number);

  std::vector<tcp::endpoint> endpoints;
  bool dual_stack = false;
  beast::error_code ec;
  if (host.empty()) {
    // Both families on one socket where IPv6 exists, IPv4 alone otherwise.
    dual_stack = true;
    endpoints = {{tcp::v6(), port_number}, {tcp::v4(), port_number}};
  } else if (auto ip = asio::ip::make_address(std::string(host), ec); !ec) {
    endpoints = {{ip, port_number}};
  } else {
    tcp::resolver resolver(io);
    auto results = resolver.resolve(host, std::to_string(number),
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) {
      return "listen tcp: lookup " + std::string(host) + ": " + lowercase(ec.message());
    }
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
    std::stable_partition(endpoints.begin(), endpoints.end(),
                          [](const tcp::endpoint& e) { return e.address().is_v4(); });
    if (endpoints.empty()) return "listen tcp: lookup " + std::string(host) + ": no such host";
  }

  std::string first_error;
  for (const auto& endpoint : endpoints) {
    auto failure = open(endpoint, dual_stack, address);
    if (failure.empty()) return "";
    if (first_error.empty()) first_error = std::move(failure);
  }
  return first_error;
}

std::string HttpServer::Impl::open(const tcp::endpoint& endpoint, bool dual_stack,
                                   std::string_view address) {
  beast::error_code ec;
  auto failed = [&](std::string_view operation) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return "listen tcp " + std::string(address) + ": " + std::string(operation) + ": " +
           lowercase(ec.message());
  };
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed("socket");
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (ec) return failed("setsockopt");
  if (dual_stack && endpoint.address().is_v6()) {
    acceptor.set_option(asio::ip::v6_only(false), ec);
    if (ec) return failed("setsockopt");
  }
  acceptor.bind(endpoint, ec);
  if (ec) return failed("bind");
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return failed("listen");
  return "";
}

void HttpServer::Impl::accept() {
  acceptor.async_accept(asio::make_strand(io),
                        asio::bind_executor(strand, [this](beast::error_code ec, tcp::socket s) {
                          on_accept(ec, std::move(s));
                        }));
}

void HttpServer::Impl::on_accept(beast::error_code ec, tcp::socket socket) {
  if (stopped) return;
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    // Out of descriptors or memory: wait a little and go on accepting, ever more patiently.
    retry_delay = std::min<std::chrono::milliseconds>(
        retry_delay.count() == 0 ? std::chrono::milliseconds(5) : retry_delay * 2,
        std::chrono::seconds(1));
    log_error("http: accept: " + ec.message() + "; retrying in " +
              std::to_string(retry_delay.count()) + "ms");
    retry_timer.expires_after(retry_delay);
    retry_timer.async_wait([this](beast::error_code wait_ec) {
      if (!wait_ec && !stopped) accept();
    });
    return;
  }
  retry_delay = std::chrono::milliseconds(0);
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto session = std::make_shared<Session>(std::move(socket), handler, options, sessions);
  sessions.add(session);
  session->start();
  accept();
}

void HttpServer::Impl::shutdown() {
  beast::error_code ignored;
  acceptor.close(ignored);
  retry_timer.cancel();
  signals.cancel(ignored);
  signals.clear(ignored);
  sessions.close_all();
}

void HttpServer::Impl::serve() {
  try {
    io.run();
  } catch (const std::exception& e) {
    {
      std::lock_guard lock(error_mutex);
      if (error.empty()) error = std::string("http: serve: ") + e.what();
    }
    stopped = true;
    io.stop();
  }
}

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), Options{}) {}

HttpServer::HttpServer(Handler handler, Options options)
    : HttpServer(
          ClientHandler([handler = std::move(handler)](const Request& request, const std::string&) {
            return handler(request);
          }),
          options) {}

HttpServer::HttpServer(ClientHandler handler, Options options)
    : impl_(std::make_unique<Impl>(std::move(handler), options)) {}

HttpServer::~HttpServer() {
  if (impl_) impl_->stopped = true;
}

std::string HttpServer::listen(std::string_view address) {
  if (impl_->acceptor.is_open())
    return "listen tcp " + std::string(address) + ": already listening";
  return impl_->listen(address);
}

unsigned short HttpServer::port() const {
  beast::error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

std::string HttpServer::run() {
  auto& s = *impl_;
  if (s.stopped) return "";
  if (!s.acceptor.is_open()) return "http: the server is not listening";
  if (s.running.exchange(true)) return "http: the server is already running";

  beast::error_code ec;
  s.signals.add(SIGINT, ec);
  if (!ec) s.signals.add(SIGTERM, ec);
  if (ec) return "http: signals: " + ec.message();
  s.signals.async_wait([&s](beast::error_code wait_ec, int) {
    if (wait_ec) return;
    s.stopped = true;
    s.shutdown();
  });
  s.accept();

  std::vector<std::thread> pool;
  for (int i = 1; i < s.options.threads; ++i) pool.emplace_back([&s] { s.serve(); });
  s.serve();
  for (auto& thread : pool) thread.join();

  std::lock_guard lock(s.error_mutex);
  return s.error;
}

void HttpServer::stop() {
  impl_->stopped = true;
  asio::post(impl_->strand, [impl = impl_.get()] { impl->shutdown(); });
}

std::string listen_and_serve(std::string_view address, Handler handler) {
  HttpServer server(std::move(handler));
  if (auto error = server.listen(address); !error.empty()) return error;
  return server.run();
}

}  // namespace pwa::server
