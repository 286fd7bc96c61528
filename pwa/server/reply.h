#pragma once

// An answer as the connection sends it: the header lines written once, the body a shared
// immutable buffer (or a stream for large files), so that one answer kept in memory is sent to
// any number of clients by reference. The connection adds only the status line, Date, the
// framing and Connection.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "pwa/server/http.h"

namespace pwa::server {

// A body read piece by piece while it is sent.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // The whole length when known beforehand; otherwise the answer is sent chunked (or, to an
  // HTTP/1.0 client, ended by closing the connection).
  virtual std::optional<std::uint64_t> size() const = 0;
  // Fills up to `capacity` bytes of `out`; 0 at the end. A failure sets `error`.
  virtual std::size_t read(char* out, std::size_t capacity, std::error_code& error) = 0;
  // Whether send_to works: a body of known size that the kernel can send by itself.
  virtual bool sends_itself() const { return false; }
  // Has the kernel send up to `most` bytes of the rest to `socket` (non-blocking); the bytes
  // sent, or -1 with errno set (EAGAIN while the socket is full).
  virtual long send_to(int /*socket*/, std::size_t /*most*/) {
    errno = ENOTSUP;
    return -1;
  }
};

struct Reply {
  http::status status = http::status::ok;
  // "Name: value\r\n" lines; never Content-Length, Transfer-Encoding or Connection.
  std::shared_ptr<const std::string> fields;
  std::shared_ptr<const std::string> body;  // null or empty: no body
  std::shared_ptr<BodyStream> stream;       // instead of `body`; one client only
  bool has_date = false;                    // the fields already hold a Date
  bool close = false;                       // the handler wants the connection closed
  // For HEAD: the length a GET would have been sent with, when the body is not there.
  std::optional<std::uint64_t> length;
  // Set: the handler gives the response later, through this, and the rest is unused.
  std::shared_ptr<LaterAnswer> later;
};

// The reply for a handler's answer; its body is moved, not copied.
Reply to_reply(Response&& response);

// Whether answers of `status` carry a body at all (not 1xx, 204 or 304).
bool status_has_body(http::status status);

// "HTTP/1.1 200 OK\r\n" for `status`, from a table made once.
std::string_view status_line(http::status status, unsigned version);

}  // namespace pwa::server
