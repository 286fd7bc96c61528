#pragma once

// The server's plain status answers: a short line of text that says what happened, made the one
// way for the site, the compression layer, the API and the connection.

#include <string>

#include "pwa/server/http/answer.h"

namespace pwa::server {

// A "text/plain; charset=utf-8" answer of `status` with `text` as its body.
Answer plain_answer(http::status status, std::string text);

// The answer of `status` in the words a handler answers with: "404 page not found\n",
// "405 method not allowed\n", "416 range not satisfiable\n", "500 internal server error\n",
// "501 not implemented\n", "503 service unavailable\n"; any other status in the words of its
// status line, lower-cased.
Answer plain_answer(http::status status);

// The answer the connection gives of its own when no handler answered (a request it could not
// read, a handler that failed or took too long), in the words of the status line:
// "408 Request Timeout\n".
Answer status_line_answer(http::status status);

}  // namespace pwa::server
