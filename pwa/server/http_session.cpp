#include "pwa/server/http_session.h"

#include <sys/socket.h>

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "pwa/server/error_log.h"
#include "pwa/server/later_answer.h"
#include "pwa/time.h"

namespace pwa::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::size_t header_limit = 8 * 1024;
constexpr std::size_t stream_piece = 64 * 1024;
constexpr std::string_view continue_line = "HTTP/1.1 100 Continue\r\n\r\n";

// The Date field's value ("Sun, 06 Nov 1994 08:49:37 GMT"), made once a second per thread.
std::string_view current_date() {
  thread_local std::time_t made_for = -1;
  thread_local std::string text;
  std::time_t now = std::time(nullptr);
  if (now != made_for) {
    text = format_http_date(now);
    made_for = now;
  }
  return text;
}

Reply plain_reply(http::status status) {
  Response response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::to_string(static_cast<unsigned>(status)) + " " +
                    std::string(http::obsolete_reason(status)) + "\n";
  return to_reply(std::move(response));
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

std::string client_address(const tcp::socket& socket) {
  beast::error_code ec;
  auto address = socket.remote_endpoint(ec).address();
  if (ec) return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const ReplyHandler& handler, const SessionLimits& limits,
          SessionSet& sessions)
      : stream_(std::move(socket)),
        client_(client_address(stream_.socket())),
        handler_(handler),
        limits_(limits),
        sessions_(sessions) {}
  ~Session() {
    if (answer_under_way_) report_answer();  // cut off on the way
    if (later_) later_->forget();
    sessions_.remove(this);
  }

  void start() {
    closing_ = sessions_.winding_down();
    stream_.expires_after(limits_.header_timeout);
    read_request();
  }

  // No request is taken after the one under way; without one, the connection closes now.
  void wind_down() {
    closing_ = true;
    if (awaiting_request_ && nothing_to_read()) shut();
  }

  void shut() {
    if (later_) stop_waiting();
    wait_timer_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  // Empty lines before a request line are skipped, as RFC 9112 asks; the header's deadline
  // still holds, so a client sending nothing else is cut off in time.
  void read_request() {
    auto data = buffer_.cdata();
    auto bytes = static_cast<const char*>(data.data());
    std::size_t blank = 0;
    while (blank < data.size() && (bytes[blank] == '\r' || bytes[blank] == '\n')) ++blank;
    buffer_.consume(blank);
    if (buffer_.size() == 0) {
      if (closing_ && nothing_to_read()) return shut();
      awaiting_request_ = true;
      return stream_.async_read_some(
          buffer_.prepare(1024), beast::bind_front_handler(&Session::on_bytes, shared_from_this()));
    }
    read_header();
  }

  // Bytes the kernel holds are a request that has come: a stop answers it instead of
  // resetting the connection, which closing on unread bytes would do.
  bool nothing_to_read() {
    beast::error_code ec;
    return stream_.socket().available(ec) == 0 || ec;
  }

  void on_bytes(beast::error_code ec, std::size_t size) {
    awaiting_request_ = false;
    if (ec) return fail(ec, "read");
    buffer_.commit(size);
    stream_.expires_after(limits_.header_timeout);
    read_request();
  }

  void read_header() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    parser_->body_limit(limits_.body_limit);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec) return read_failed(ec);
    const auto& header = parser_->get();
    // RFC 9112 §3.2: one Host, and an HTTP/1.1 request must have it.
    auto hosts = header.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && header.version() >= 11)) {
      return reject(http::status::bad_request);
    }
    // RFC 9112 §6.3: a request whose transfer coding does not end in chunked has no length
    // we can trust; reading it any way would let its body pass as a second request.
    if (header.count(http::field::transfer_encoding) > 0 &&
        (!parser_->chunked() || header.count(http::field::content_length) > 0)) {
      return reject(http::status::bad_request);
    }
    if (parser_->is_done()) return respond();
    stream_.expires_after(limits_.idle_timeout);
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
    parser_.reset();
    if (limits_.observe_answer) note_request(request);
    try {
      reply_ = handler_(request, client_);
    } catch (...) {
      // A handler bug costs its request, never the process.
      reply_ = plain_reply(http::status::internal_server_error);
    }
    version_ = request.version();
    head_only_ = request.method() == http::verb::head;
    wants_keep_alive_ = request.keep_alive();
    if (reply_.later) return wait_for_answer();
    keep_alive_ = wants_keep_alive_ && !reply_.close;
    send();
  }

  // The handler answers later, from whatever thread: its answer is posted onto this session's
  // own thread, where everything else of the session happens. The answer carries the number of
  // its wait, so one that comes after the wait has ended some other way finds nothing to do.
  void wait_for_answer() {
    later_ = std::move(reply_.later);
    reply_ = {};
    auto wait = ++waits_;
    wait_timer_.expires_after(limits_.idle_timeout);
    wait_timer_.async_wait([self = shared_from_this(), wait](beast::error_code ec) {
      if (ec || wait != self->waits_ || !self->later_) return;
      self->stop_waiting();
      self->reply_ = plain_reply(http::status::service_unavailable);
      self->keep_alive_ = false;
      self->send();
    });
    watch_for_hang_up(wait);
    later_->await(
        [session = weak_from_this(), executor = stream_.get_executor(), wait](Response response) {
          asio::post(executor, [session, wait, response = std::move(response)]() mutable {
            if (auto self = session.lock()) self->on_answer(wait, std::move(response));
          });
        });
  }

  // While the answer is awaited nothing is read, but a client that leaves is seen: the end of
  // its input counts as leaving, as proxies take it. Bytes of a next request stop the watch;
  // they are read once this answer is out.
  void watch_for_hang_up(unsigned wait) {
    stream_.socket().async_wait(
        tcp::socket::wait_read, [self = shared_from_this(), wait](beast::error_code ec) {
          if (ec == asio::error::operation_aborted || wait != self->waits_ || !self->later_) {
            return;
          }
          beast::error_code unreadable;
          if (!ec && self->stream_.socket().available(unreadable) > 0 && !unreadable) return;
          self->shut();
        });
  }

  void on_answer(unsigned wait, Response response) {
    if (wait != waits_ || !later_) return;
    stop_waiting();
    reply_ = to_reply(std::move(response));
    keep_alive_ = wants_keep_alive_ && !reply_.close;
    send();
  }

  void stop_waiting() {
    later_->forget();
    later_.reset();
    wait_timer_.cancel();
    beast::error_code ignored;
    stream_.socket().cancel(ignored);  // the hang-up watch
  }

  // An answer to a request that could not be read, after which the connection closes.
  void reject(http::status status) {
    if (limits_.observe_answer) {
      answered_ = {};
      if (parser_ && parser_->is_header_done()) note_request(parser_->get());
    }
    reply_ = plain_reply(status);
    version_ = 11;
    head_only_ = false;
    keep_alive_ = false;
    rejected_ = true;
    send();
  }

  // The status line, the handler's fields and the framing, in one buffer kept across answers.
  void send() {
    if (closing_) keep_alive_ = false;
    head_.clear();
    head_ += status_line(reply_.status, version_);
    if (reply_.fields) head_ += *reply_.fields;
    if (!reply_.has_date) {
      head_ += "Date: ";
      head_ += current_date();
      head_ += "\r\n";
    }
    chunked_ = false;
    bool body_allowed = status_has_body(reply_.status);
    if (!body_allowed) {
      reply_.body.reset();
      reply_.stream.reset();
    } else if (reply_.stream) {
      if (auto size = reply_.stream->size()) {
        append_length(*size);
      } else if (!head_only_) {
        if (version_ >= 11) {
          chunked_ = true;
          head_ += "Transfer-Encoding: chunked\r\n";
        } else {
          keep_alive_ = false;  // the end of the connection ends the body
        }
      }
    } else if (reply_.body && !reply_.body->empty()) {
      append_length(reply_.body->size());
    } else if (!head_only_) {
      append_length(0);
    } else if (reply_.length) {
      append_length(*reply_.length);
    }
    if (!keep_alive_ && version_ >= 11) head_ += "Connection: close\r\n";
    if (keep_alive_ && version_ < 11) head_ += "Connection: keep-alive\r\n";
    head_ += "\r\n";

    pieces_[0] = asio::buffer(head_);
    answer_under_way_ = limits_.observe_answer != nullptr;
    answered_.status = static_cast<unsigned>(reply_.status);
    head_unsent_ = head_.size();
    body_sent_ = 0;
    pieces_[1] = pieces_[2] = asio::const_buffer();
    if (!head_only_ && reply_.body) pieces_[1] = asio::buffer(*reply_.body);
    streaming_ = !head_only_ && reply_.stream != nullptr;
    if (streaming_ && !chunked_ && reply_.stream->sends_itself() && reply_.stream->size()) {
      file_left_ = *reply_.stream->size();
      if (file_left_ > 0) return send_head_before_file();
    } else {
      file_left_ = 0;
    }
    write_pieces();
  }

  // The head goes with MSG_MORE, so that the kernel holds it for the file's first bytes and
  // the two leave in the same packets instead of the head alone in one.
  void send_head_before_file() {
    int socket = stream_.socket().native_handle();
    while (asio::buffer_size(pieces_[0]) > 0) {
      auto sent = ::send(socket, pieces_[0].data(), pieces_[0].size(),
                         MSG_MORE | MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        pieces_[0] += static_cast<std::size_t>(sent);
        count_sent(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      return write_pieces();  // the socket is full or broken: the usual path waits or fails
    }
    send_file();
  }

  void append_length(std::uint64_t size) {
    head_ += "Content-Length: ";
    head_ += std::to_string(size);
    head_ += "\r\n";
  }

  // Each piece has idle_timeout to leave, so a large answer to a slow client goes through
  // while a client that stops reading is dropped.
  void write_pieces() {
    stream_.expires_after(limits_.idle_timeout);
    stream_.async_write_some(pending(),
                             beast::bind_front_handler(&Session::on_written, shared_from_this()));
  }

  std::array<asio::const_buffer, 3> pending() const { return pieces_; }

  void on_written(beast::error_code ec, std::size_t size) {
    if (ec) return fail(ec, "write");
    count_sent(size);
    for (auto& piece : pieces_) {
      auto used = std::min(size, piece.size());
      piece += used;
      size -= used;
    }
    if (asio::buffer_size(pieces_) > 0) return write_pieces();
    if (streaming_ && file_left_ > 0) return send_file();
    if (streaming_) return send_next_piece();
    finished();
  }

  // A file's bytes handed to the kernel, which sends them from the page cache without copying
  // them through this process; when the socket is full, the rest waits until it can take more.
  void send_file() {
    int socket = stream_.socket().native_handle();
    if (!socket_non_blocking_) {
      beast::error_code ignored;
      stream_.socket().non_blocking(true, ignored);
      socket_non_blocking_ = true;
    }
    while (file_left_ > 0) {
      auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(file_left_, 1u << 30));
      auto sent = reply_.stream->send_to(socket, piece);
      if (sent > 0) {
        file_left_ -= static_cast<std::uint64_t>(sent);
        count_sent(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        wait_timer_.expires_after(limits_.idle_timeout);
        wait_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
          if (!ec) self->shut();  // the client stopped reading
        });
        return stream_.socket().async_wait(tcp::socket::wait_write,
                                           [self = shared_from_this()](beast::error_code ec) {
                                             self->wait_timer_.cancel();
                                             if (ec) return self->fail(ec, "write");
                                             self->send_file();
                                           });
      }
      // A file that shrank, or a connection that broke: the client sees the cut.
      if (sent < 0 && errno != EPIPE && errno != ECONNRESET) {
        log_error("http: sendfile: " + std::error_code(errno, std::generic_category()).message());
      }
      return shut();
    }
    streaming_ = false;
    finished();
  }

  // The next part of a streamed body, as a chunk when the length was not announced.
  void send_next_piece() {
    piece_.resize(stream_piece);
    std::error_code error;
    auto size = reply_.stream->read(piece_.data(), piece_.size(), error);
    if (error) {
      // The header is out: the client can only learn of the failure by the cut connection.
      log_error("http: read: " + error.message());
      return shut();
    }
    if (size == 0) {
      streaming_ = false;
      if (!chunked_) return finished();
      static constexpr std::string_view last_chunk = "0\r\n\r\n";
      pieces_ = {asio::buffer(last_chunk.data(), last_chunk.size()), {}, {}};
      return write_pieces();
    }
    if (chunked_) {
      char line[24];
      int length = std::snprintf(line, sizeof line, "%zx\r\n", size);
      chunk_line_.assign(line, static_cast<std::size_t>(length));
      pieces_ = {asio::buffer(chunk_line_), asio::buffer(piece_.data(), size),
                 asio::buffer("\r\n", 2)};
    } else {
      pieces_ = {asio::buffer(piece_.data(), size), {}, {}};
    }
    write_pieces();
  }

  void finished() {
    if (answer_under_way_) report_answer();
    reply_ = {};
    if (rejected_) return drain();
    if (!keep_alive_ || closing_) return shut();
    stream_.expires_after(buffer_.size() > 0 ? limits_.header_timeout : limits_.idle_timeout);
    read_request();
  }

  // After a rejection the client may still be sending; closing on unread bytes would reset
  // the connection and could lose the answer, so the rest is read and dropped for a while.
  void drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(limits_.header_timeout);
    read_and_drop();
  }

  void read_and_drop() {
    piece_.resize(4096);
    stream_.async_read_some(asio::buffer(piece_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->shut();
                              self->read_and_drop();
                            });
  }

  // What the access log needs of the request, kept while it is answered.
  template <class Header>
  void note_request(const Header& request) {
    answered_.method = std::string(request.method_string());
    answered_.target = std::string(request.target());
    answered_.version = request.version();
    answered_.referer = std::string(request[http::field::referer]);
    answered_.user_agent = std::string(request[http::field::user_agent]);
  }

  void count_sent(std::size_t size) {
    auto head = std::min<std::uint64_t>(size, head_unsent_);
    head_unsent_ -= head;
    body_sent_ += size - head;
  }

  void report_answer() {
    answer_under_way_ = false;
    answered_.peer = client_;
    answered_.body_bytes = body_sent_;
    answered_.time = std::chrono::system_clock::now();
    limits_.observe_answer(std::exchange(answered_, {}));
  }

  void fail(beast::error_code ec, std::string_view what) {
    if (!expected(ec)) log_error("http: " + std::string(what) + ": " + ec.message());
    shut();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Reply reply_;
  std::shared_ptr<LaterAnswer> later_;  // while the handler's answer is awaited
  unsigned waits_ = 0;
  std::string head_;
  std::array<asio::const_buffer, 3> pieces_;
  std::vector<char> piece_;
  std::string chunk_line_;
  std::uint64_t file_left_ = 0;
  AnsweredRequest answered_;  // with an observer: the answer under way
  std::uint64_t head_unsent_ = 0;
  std::uint64_t body_sent_ = 0;
  bool answer_under_way_ = false;
  asio::steady_timer wait_timer_{stream_.get_executor()};
  unsigned version_ = 11;
  bool head_only_ = false;
  bool keep_alive_ = false;
  bool wants_keep_alive_ = false;
  bool rejected_ = false;
  bool chunked_ = false;
  bool streaming_ = false;
  bool socket_non_blocking_ = false;
  bool closing_ = false;           // the server is stopping: this answer is the last
  bool awaiting_request_ = false;  // between requests, with nothing of the next one read
  std::string client_;
  const ReplyHandler& handler_;
  const SessionLimits& limits_;
  SessionSet& sessions_;
};

void SessionSet::remove(Session* session) {
  open_.erase(session);
  if (winding_down_ && open_.empty() && when_empty_) std::exchange(when_empty_, nullptr)();
}

void SessionSet::wind_down(std::function<void()> when_empty) {
  winding_down_ = true;
  when_empty_ = std::move(when_empty);
  for (auto& session : alive()) session->wind_down();
  if (open_.empty() && when_empty_) std::exchange(when_empty_, nullptr)();
}

std::vector<std::shared_ptr<Session>> SessionSet::alive() const {
  std::vector<std::shared_ptr<Session>> sessions;
  for (const auto& [pointer, session] : open_) {
    if (auto owned = session.lock()) sessions.push_back(std::move(owned));
  }
  return sessions;
}

void SessionSet::close_all() {
  for (auto& session : alive()) session->shut();
}

void start_session(tcp::socket socket, const ReplyHandler& handler, const SessionLimits& limits,
                   SessionSet& sessions) {
  auto session = std::make_shared<Session>(std::move(socket), handler, limits, sessions);
  sessions.add(session);
  session->start();
}

}  // namespace pwa::server
