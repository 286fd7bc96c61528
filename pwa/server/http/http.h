#pragma once

// The server's request type, and Beast's response type for handlers that find it handy to
// build an answer with; what they give is an Answer (answer.h).

#include <boost/beast/http.hpp>

namespace pwa::server {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

}  // namespace pwa::server
