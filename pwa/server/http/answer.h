#pragma once

// The one answer type: what a handler gives and what a connection sends. Its header lines are
// written once and its body is shared and immutable (bytes in memory or an open file), so one
// answer kept in memory is sent to any number of clients by reference; only a body made while
// it is sent (a compressor's output) belongs to one client. A handler whose answer waits on
// something slow gives a LaterAnswer instead, through which it answers from any thread. The
// connection adds only the status line, Date, the framing and Connection.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pwa/server/http/http.h"
#include "pwa/server/http/open_file.h"

namespace pwa::server {

class LaterAnswer;

// A body read piece by piece while it is sent; one client's alone.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // Fills up to `capacity` bytes of `out`; 0 at the end. A failure sets `error`.
  virtual std::size_t read(char* out, std::size_t capacity, std::error_code& error) = 0;
};

struct Answer {
  http::status status = http::status::ok;
  // "Name: value\r\n" lines; never Content-Length, Transfer-Encoding or Connection.
  std::shared_ptr<const std::string> fields;
  // At most one body. `file` is sent whole, by the kernel; `stream`, of unknown length, chunked
  // (or, to an HTTP/1.0 client, ended by closing the connection).
  std::shared_ptr<const std::string> bytes;
  std::shared_ptr<const OpenFile> file;
  std::shared_ptr<BodyStream> stream;
  // Set: the handler gives the answer later, through this, and the rest is unused.
  std::shared_ptr<LaterAnswer> later;
  bool has_date = false;  // the fields already hold a Date
  bool close = false;     // the handler wants the connection closed
  // For an answer to HEAD made without its body: the length a GET would have been sent with.
  std::optional<std::uint64_t> length;
  // Set: the body goes as it is (no encoding is made of it), so a request may ask for a part
  // of it (Range); its answers say so with "Accept-Ranges: bytes".
  bool ranges = false;
  // Set: of the bytes or the file held, only this part is sent (the range a request asked for).
  struct Part {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  std::optional<Part> part;

  // Non-empty: the body stays the same while this key does, so a filter may keep what it made
  // of it (a compressed copy) under the key. It changes whenever the body does.
  std::string constant_key;
  // Set: a stand-in, correct but not the best form of its body, sent while that one is made; a
  // cache in front keeps none, so that the better form reaches every visitor once it is ready.
  bool provisional = false;
  // Set: the answer was made from this file as it was then, and holds only while a stat of
  // the path still finds it so.
  std::optional<std::filesystem::path> source;
  FileIdentity source_identity;
  // Where a file would answer in place of `source` once there is one (a folder laid over
  // `source`'s): the answer holds only while none of these is a file.
  std::vector<std::filesystem::path> source_shadows;

  Answer() = default;
  // A Beast response as an answer; its body is moved, not copied.
  Answer(Response&& response);  // NOLINT(google-explicit-constructor): handlers return either
  // The answer a handler gives later, through `later`.
  static Answer given_later(std::shared_ptr<LaterAnswer> later) {
    Answer answer;
    answer.later = std::move(later);
    return answer;
  }

  // The length of the body sent, when it is known before sending (0 when there is none).
  std::optional<std::uint64_t> body_length() const;
  // The body in memory, or its part ("" for a file or a stream).
  std::string_view body() const;
  // The value of the first field named `name` (compared without case), or "".
  std::string_view field(std::string_view name) const;
  bool has_field(std::string_view name) const;
  // Appends a "name: value" line (the fields are copied once, when shared).
  void add_field(std::string_view name, std::string_view value);
};

// The answer as one Beast response, files and streams read whole; for the static copy and the
// tests, never for a connection.
Response to_response(const Answer& answer);

// Whether answers of `status` carry a body at all (not 1xx, 204 or 304).
bool status_has_body(http::status status);

// A handler is a pure function from a request, and the address of the peer that sent it
// ("127.0.0.1", "::1"; IPv4 peers of a dual-stack socket in their IPv4 form), to an answer.
// The site and the API are both one.
using Handler = std::function<Answer(const Request&, const std::string& peer)>;

}  // namespace pwa::server
