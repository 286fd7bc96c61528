#pragma once

// The head that goes before an answer's body: the status line, the answer's own fields, the
// fields every answer of the server carries, Date, the framing and Connection. A pure function
// of the answer and of what the request asked, so each rule is tested without a socket.

#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/server/http/answer.h"

namespace pwa::server {

// What of the request shapes the head.
struct RequestFacts {
  unsigned version = 11;     // 10 or 11
  bool head_method = false;  // HEAD: the head as a GET's, without the body
  bool keep_alive = true;    // the client keeps the connection and the server is not stopping
};

// How the body follows the head.
enum class BodyFraming {
  none,         // nothing after the head
  sized,        // the bytes or the file, of the announced Content-Length
  chunked,      // a stream, in chunks
  until_close,  // a stream to an HTTP/1.0 client, ended by closing the connection
};

struct ResponseHead {
  std::string text;  // ends with the empty line
  BodyFraming framing = BodyFraming::none;
  bool keep_alive = false;  // whether the connection goes on after this answer
};

// `common_fields` are "Name: value\r\n" lines added to every answer; `date` is the Date
// field's value, used when the answer has none.
void write_response_head(const Answer& answer, const RequestFacts& request,
                         std::string_view common_fields, std::string_view date, ResponseHead& head);

// "HTTP/1.1 200 OK\r\n" for `status`, from a table made once.
std::string_view status_line(http::status status, unsigned version);

}  // namespace pwa::server
