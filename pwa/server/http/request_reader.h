#pragma once

// Reading one request off a connection, with every limit the server sets: the header must
// arrive within the header deadline, counted from its first byte (blank lines before it
// included, and only a few of those are skipped); the request line and the header have size
// limits (414, 431), and so does the whole buffer, which the chunk-size lines and the trailer
// of a chunked body must fit in (400); a body has the body limit (413) and the idle deadline.
// A request that could be read two ways is refused (400): one without a valid Host where
// HTTP/1.1 needs one, a folded header line, a length given twice. Transfer codings other than
// chunked alone are not implemented (501). A line may end with a line feed alone, as nginx
// reads it; a request line of a version other than HTTP/1 is answered 505.

#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pwa/server/http/deadlines.h"
#include "pwa/server/http/http.h"
#include "pwa/server/http/session_settings.h"
#include "pwa/server/http/socket.h"

namespace pwa::server {

class RequestReader {
 public:
  static constexpr std::size_t header_limit = 8 * 1024;
  static constexpr std::size_t request_line_limit = 8 * 1024;
  // What the connection holds of unparsed bytes at most; a chunk-size line or a trailer must
  // fit in it.
  static constexpr std::size_t buffer_limit = 16 * 1024;
  static constexpr int blank_lines_limit = 8;

  struct Outcome {
    enum class Kind {
      request,   // take() gives it
      rejected,  // answer `status` and close
      closed,    // the connection ended or failed (`error`), or its deadline passed
    } kind = Kind::request;
    http::status status = http::status::ok;
    boost::beast::error_code error;
  };
  using Done = std::function<void(Outcome)>;

  enum class Wait { new_connection, next_request };

  RequestReader(Socket& socket, Deadline& deadline, const SessionSettings& settings)
      : socket_(socket), deadline_(deadline), settings_(settings), buffer_(buffer_limit) {}

  // Reads the next request and calls `done` once. The reads under way hold `owner` (the
  // connection), so that it lives while they wait, and ends when one of them fails by throwing.
  void read(Wait wait, const std::shared_ptr<void>& owner, Done done);
  Request take();

  // Waiting for a request of which nothing has come yet.
  bool idle() const { return idle_; }
  // Bytes of a next request already read (pipelined).
  bool holds_bytes() const { return buffer_.size() > 0; }

 private:
  void scan(const std::shared_ptr<void>& owner);
  void wait_for_bytes(const std::shared_ptr<void>& owner);
  void on_bytes(const std::shared_ptr<void>& owner, boost::beast::error_code ec, std::size_t size);
  void parse_header(const std::shared_ptr<void>& owner, std::size_t header_size);
  void read_body(const std::shared_ptr<void>& owner);
  void finish(Outcome outcome);
  void reject(http::status status) { finish({Outcome::Kind::rejected, status, {}}); }

  Socket& socket_;
  Deadline& deadline_;
  const SessionSettings& settings_;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Done done_;
  std::string valid_host_;  // the last Host of this connection that passed valid_host, or ""
  int blank_lines_ = 0;
  bool started_ = false;  // a byte of this request has come
  bool idle_ = false;
};

// Whether `value` may be a Host field's value: a host (a name, an IPv4 address or a bracketed
// IPv6 one) with an optional port, and nothing else.
bool valid_host(std::string_view value);

}  // namespace pwa::server
