#pragma once

// The one answer type: what a handler gives and what a connection sends. Its header lines are
// written once and its body (answer_body.h) is shared and immutable (bytes in memory or an
// open file), so one answer kept in memory is sent to any number of clients by reference; only
// a body made while it is sent (a compressor's output) belongs to one client. A handler whose
// answer waits on something slow gives a LaterAnswer instead, through which it answers from
// any thread. The connection adds only the status line, Date, the framing and Connection.
// Handlers make their answers with text_answer and plain_answer (plain_answer.h) and the field
// setters here.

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
#include <variant>
#include <vector>

#include "pwa/server/http/answer_body.h"
#include "pwa/server/http/http.h"
#include "pwa/server/http/open_file.h"

namespace pwa::server {

struct Answer {
  http::status status = http::status::ok;
  // "Name: value\r\n" lines; never Content-Length, Transfer-Encoding or Connection.
  std::shared_ptr<const std::string> fields;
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
  explicit Answer(http::status answer_status) : status(answer_status) {}
  // The answer a handler gives later, through `later`.
  static Answer given_later(GivenLater later) {
    Answer answer;
    answer.set_body(std::move(later));
    return answer;
  }

  const AnswerBody& content() const { return body_; }
  // A null pointer is no body.
  void set_body(AnswerBody body);
  void clear_body() { body_ = std::monostate{}; }
  // Whether there are bytes to send: bytes, a file or a stream.
  bool has_body() const;
  // The body of each kind, or null when the body is of another.
  const SharedBytes& bytes() const { return alternative<SharedBytes>(); }
  const SharedFile& file() const { return alternative<SharedFile>(); }
  const StreamedBody& stream() const { return alternative<StreamedBody>(); }
  const GivenLater& later() const { return alternative<GivenLater>(); }

  // The length of the body sent, when it is known before sending (0 when there is none).
  std::optional<std::uint64_t> body_length() const;
  // The body in memory, or its part ("" for a file or a stream).
  std::string_view body() const;
  // The value of the first field named `name` (compared without case), or "".
  std::string_view field(std::string_view name) const;
  bool has_field(std::string_view name) const;
  // Appends a "name: value" line (the fields are copied once, when shared).
  void add_field(std::string_view name, std::string_view value);
  // Replaces every line of the field `name` with one "name: value" line at the end.
  void set_field(std::string_view name, std::string_view value);

 private:
  template <typename Kind>
  const Kind& alternative() const {
    static const Kind none;
    const auto* held = std::get_if<Kind>(&body_);
    return held ? *held : none;
  }

  AnswerBody body_;
};

// A `content_type` answer of `status` with `text` as its body (none when it is empty).
Answer text_answer(http::status status, std::string text, std::string_view content_type);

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
