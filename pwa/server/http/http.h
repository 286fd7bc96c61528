#pragma once

// The server's request type, and Beast's response type, into which to_response reads an answer
// for the static copy and the tests; handlers give an Answer (answer.h).

#include <boost/beast/http.hpp>

namespace pwa::server {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

}  // namespace pwa::server
