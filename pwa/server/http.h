#pragma once

// The server's request and response types and the handler shape. A handler is a pure function
// from request to response, so every answer of the site is testable without a socket.

#include <boost/beast/http.hpp>
#include <functional>

namespace pwa::server {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Handler = std::function<Response(const Request&)>;

}  // namespace pwa::server
