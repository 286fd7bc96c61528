#pragma once

// What an answer's body is: nothing, bytes in memory, an open file, a stream made while it is
// sent, or the promise of a whole answer to come. One of these at a time, by its type.

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>
#include <variant>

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

// Bytes in memory, shared and immutable: one answer kept is sent to any number of clients.
using SharedBytes = std::shared_ptr<const std::string>;
// A file sent whole (or in part), by the kernel.
using SharedFile = std::shared_ptr<const OpenFile>;
// A body of unknown length: chunked, or to an HTTP/1.0 client ended by closing the connection.
using StreamedBody = std::shared_ptr<BodyStream>;
// The handler gives the whole answer later, through this; the answer holding it says nothing
// else.
using GivenLater = std::shared_ptr<LaterAnswer>;

// Never holds a null pointer: Answer::set_body makes one no body.
using AnswerBody = std::variant<std::monostate, SharedBytes, SharedFile, StreamedBody, GivenLater>;

}  // namespace pwa::server
