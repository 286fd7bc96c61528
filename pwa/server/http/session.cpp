#include "pwa/server/http/session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <ctime>
#include <memory>
#include <string>

#include "pwa/base/time.h"
#include "pwa/server/http/body_sender.h"
#include "pwa/server/http/byte_ranges.h"
#include "pwa/server/http/error_log.h"
#include "pwa/server/http/later_answer.h"
#include "pwa/server/http/plain_answer.h"
#include "pwa/server/http/request_reader.h"
#include "pwa/server/http/response_head.h"

namespace pwa::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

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

// Errors that a client causes by leaving, stalling or being stopped; they end the connection
// without a word.
bool client_went_away(const beast::error_code& ec) {
  return ec == beast::error::timeout || ec == http::error::end_of_stream ||
         ec == http::error::partial_message || ec == asio::error::operation_aborted ||
         ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == asio::error::not_connected ||
         ec == asio::error::bad_descriptor || ec == asio::error::connection_aborted ||
         ec == asio::error::timed_out;
}

std::string peer_address(const tcp::endpoint& peer) {
  auto address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

}  // namespace

class HttpSession final : public Session, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Socket socket, const tcp::endpoint& peer, const Handler& handler,
              const SessionSettings& settings, SessionSet& sessions, Deadlines& deadlines)
      : socket_(std::move(socket)),
        peer_(peer_address(peer)),
        handler_(handler),
        settings_(settings),
        sessions_(sessions),
        deadline_(deadlines, [this] { on_deadline(); }),
        reader_(socket_, deadline_, settings),
        sender_(socket_, deadline_, settings.idle_timeout) {}
  ~HttpSession() override {
    if (later_) later_->forget();
    sessions_.remove(this);
  }

  void start() {
    closing_ = sessions_.winding_down();
    read(RequestReader::Wait::new_connection);
  }

  // No request is taken after the one under way. A connection waiting for a request of which
  // nothing has been read stops waiting; bytes the kernel already holds are a request that
  // has come, and it is answered, since closing on unread bytes would reset the connection.
  void wind_down() override {
    closing_ = true;
    if (reader_.idle()) {
      beast::error_code ignored;
      socket_.cancel(ignored);
    }
  }

  void shut() override {
    if (shut_) return;
    shut_ = true;
    if (later_) stop_waiting();
    deadline_.cancel();
    // No shutdown first: the descriptor is this session's alone, so closing it sends the FIN.
    beast::error_code ignored;
    socket_.close(ignored);
  }

 private:
  void read(RequestReader::Wait wait) {
    // The callbacks hold no owner of their own: the reads and writes under way do.
    reader_.read(wait, shared_from_this(),
                 [this](const RequestReader::Outcome& outcome) { on_read(outcome); });
  }

  bool bytes_waiting() {
    beast::error_code ec;
    return socket_.available(ec) > 0 && !ec;
  }

  void on_read(const RequestReader::Outcome& outcome) {
    using Kind = RequestReader::Outcome::Kind;
    if (shut_) return;
    switch (outcome.kind) {
      case Kind::closed:
        if (outcome.error == asio::error::operation_aborted && closing_ && bytes_waiting()) {
          return read(RequestReader::Wait::next_request);
        }
        return fail(outcome.error, "read");
      case Kind::rejected:
        return reject(outcome.status);
      case Kind::request:
        return respond();
    }
  }

  void respond() {
    request_ = reader_.take();
    facts_.version = request_.version();
    facts_.head_method = request_.method() == http::verb::head;
    facts_.keep_alive = request_.keep_alive();
    try {
      answer_ = handler_(request_, peer_);
    } catch (...) {
      // A handler bug costs its request, never the process.
      answer_ = status_line_answer(http::status::internal_server_error);
    }
    if (answer_.later()) return wait_for_answer();
    send();
  }

  // Whatever the session waits for, a read, a write or a handler's answer, it waits with this
  // one deadline. A handler that does not answer in time costs its request a 503 and the
  // connection; any other wait that passes its deadline ends the connection.
  void on_deadline() {
    auto self = shared_from_this();  // what shut() ends may hold the last other owner
    if (!later_) return shut();
    stop_waiting();
    answer_ = status_line_answer(http::status::service_unavailable);
    facts_.keep_alive = false;
    send();
  }

  // The handler answers later, from whatever thread: its answer is posted onto this session's
  // own thread, where everything else of the session happens. The answer carries the number of
  // its wait, so one that comes after the wait has ended some other way finds nothing to do.
  void wait_for_answer() {
    later_ = answer_.later();
    answer_ = {};
    auto wait = ++waits_;
    deadline_.expires_after(settings_.idle_timeout);
    watch_for_hang_up(wait);
    later_->await(
        [session = weak_from_this(), executor = socket_.get_executor(), wait](Answer answer) {
          asio::post(executor, [session, wait, answer = std::move(answer)]() mutable {
            if (auto self = session.lock()) self->on_answer(wait, std::move(answer));
          });
        });
  }

  // While the answer is awaited nothing is read, but a client that leaves is seen: the end of
  // its input counts as leaving, as proxies take it. Bytes of a next request stop the watch;
  // they are read once this answer is out.
  void watch_for_hang_up(unsigned wait) {
    socket_.async_wait(
        tcp::socket::wait_read, [self = shared_from_this(), wait](beast::error_code ec) {
          if (ec == asio::error::operation_aborted || wait != self->waits_ || !self->later_) {
            return;
          }
          if (!ec && self->bytes_waiting()) return;
          self->shut();
        });
  }

  void on_answer(unsigned wait, Answer answer) {
    if (wait != waits_ || !later_) return;
    stop_waiting();
    answer_ = std::move(answer);
    send();
  }

  void stop_waiting() {
    later_->forget();
    later_.reset();
    deadline_.cancel();
    beast::error_code ignored;
    socket_.cancel(ignored);  // the hang-up watch
  }

  // An answer to a request that could not be read, after which the connection closes.
  void reject(http::status status) {
    request_ = {};
    answer_ = status_line_answer(status);
    facts_ = {11, false, false};
    rejected_ = true;
    send();
  }

  void send() {
    if (shut_) return;
    if (closing_) facts_.keep_alive = false;
    select_range(request_, answer_);
    write_response_head(answer_, facts_, settings_.common_fields, current_date(), head_);
    sender_.send(head_, answer_, shared_from_this(), [this](beast::error_code ec) { on_sent(ec); });
  }

  void on_sent(beast::error_code ec) {
    report(!ec);
    answer_ = {};
    if (ec) return fail(ec, "write");
    if (rejected_) return drain();
    if (!head_.keep_alive || closing_) return shut();
    read(RequestReader::Wait::next_request);
  }

  // The seam for an access log: the facts of the answer just sent, or cut off.
  void report(bool completed) {
    if (!settings_.observer) return;
    SentAnswer sent;
    sent.peer = peer_;
    sent.method = rejected_ ? std::string_view() : std::string_view(request_.method_string());
    sent.target = request_.target();
    sent.version = facts_.version;
    sent.status = static_cast<unsigned>(answer_.status);
    sent.body_bytes = sender_.body_bytes_sent();
    sent.completed = completed;
    sent.referer = request_[http::field::referer];
    sent.user_agent = request_[http::field::user_agent];
    sent.time = std::chrono::system_clock::now();
    try {
      settings_.observer(sent);
    } catch (...) {
      // An observer's failure is its own; the connection goes on.
    }
  }

  // After a rejection the client may still be sending; closing on unread bytes would reset
  // the connection and could lose the answer, so the rest is read and dropped for a while.
  void drain() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    deadline_.expires_after(settings_.header_timeout);
    read_and_drop();
  }

  void read_and_drop() {
    drained_.resize(4096);
    socket_.async_read_some(asio::buffer(drained_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->shut();
                              self->read_and_drop();
                            });
  }

  void fail(beast::error_code ec, std::string_view what) {
    if (!client_went_away(ec) && !shut_) {
      log_error("http: " + std::string(what) + ": " + ec.message());
    }
    shut();
  }

  Socket socket_;
  std::string peer_;
  const Handler& handler_;
  const SessionSettings& settings_;
  SessionSet& sessions_;
  Deadline deadline_;
  RequestReader reader_;
  BodySender sender_;
  Request request_;
  RequestFacts facts_;
  Answer answer_;
  ResponseHead head_;
  std::shared_ptr<LaterAnswer> later_;  // while the handler's answer is awaited
  unsigned waits_ = 0;
  std::vector<char> drained_;
  bool rejected_ = false;
  bool closing_ = false;  // the server is stopping: this answer is the last
  bool shut_ = false;
};

void start_session(Socket socket, const tcp::endpoint& peer, const Handler& handler,
                   const SessionSettings& settings, SessionSet& sessions, Deadlines& deadlines) {
  auto session = std::make_shared<HttpSession>(std::move(socket), peer, handler, settings, sessions,
                                               deadlines);
  sessions.add(session);
  session->start();
}

}  // namespace pwa::server
