#pragma once

// The server's request and response types and the handler shape. A handler is a pure function
// from request to response, so every answer of the site is testable without a socket; only an
// answer that waits on something slow may be given later, through a LaterAnswer.

#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <string>

namespace pwa::server {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Handler = std::function<Response(const Request&)>;

class LaterAnswer;

// A response now, or the LaterAnswer through which the handler gives it when it can.
struct ClientAnswer {
  ClientAnswer(Response response) : now(std::move(response)) {}
  ClientAnswer(std::shared_ptr<LaterAnswer> answer) : later(std::move(answer)) {}
  Response now;
  std::shared_ptr<LaterAnswer> later;  // set: `now` is unused
};

// A handler that is also told who asks: the peer's IP address ("127.0.0.1", "::1"; IPv4 peers
// of a dual-stack socket in their IPv4 form).
using ClientHandler = std::function<ClientAnswer(const Request&, const std::string& client)>;

}  // namespace pwa::server
