#pragma once

// Parts of a body, as a Range field asks for them (RFC 9110 §14), for answers whose body goes
// as it is: one satisfiable range is answered 206 with that slice of the bytes or the file,
// which the kernel sends from the file as it does a whole one; a request for nothing the body
// holds is answered 416. Several ranges get the whole body (200), as RFC 9110 allows: a
// multipart answer would cost a body made per request for what no browser asks, and many
// small ranges of one file are a known way to make a server work for nothing. The field is
// read as nginx reads it, so that the site answers the same behind it and without it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "pwa/server/http/answer.h"
#include "pwa/server/http/http.h"

namespace pwa::server {

struct RangeChoice {
  enum class Kind {
    whole,          // the field is not one to honour: the whole body, 200
    part,           // `part` of it, 206
    unsatisfiable,  // nothing the body holds, 416
  } kind = Kind::whole;
  Answer::Part part;
};

// What the value of a Range field asks of a body of `length` bytes.
RangeChoice choose_range(std::string_view range, std::uint64_t length);

// The answer to `request` made of `answer`: its part when the request asks for one, and
// If-Range (when given) names the answer's ETag; else `answer` as it is. Only a GET's 200
// whose body goes as it is (`ranges`) is ever cut; HEAD and every other answer stay whole.
void select_range(const Request& request, Answer& answer);

}  // namespace pwa::server
