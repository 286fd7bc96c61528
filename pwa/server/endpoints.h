#pragma once

// The app's own JSON endpoints on the server (see pwa/endpoint.h): each registered with its
// handler, answered over HTTP in front of the site and, during a page's render, to the page's
// own requests without a round trip.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pwa/endpoint.h"
#include "pwa/fetch.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

template <class Request, class Answer>
using EndpointHandler = std::function<EndpointResult<Answer>(const Request&)>;

class Endpoints {
 public:
  // Answers `endpoint` with `handler`; registering a path again replaces its handler. Handlers
  // run on the threads that serve requests, several at once.
  template <class Request, class Answer>
  void add(const Endpoint<Request, Answer>& endpoint,
           std::type_identity_t<EndpointHandler<Request, Answer>> handler) {
    add(endpoint.path, endpoint.method,
        [handler = std::move(handler)](std::string_view body) -> HttpResponse {
          Request request;
          if constexpr (!std::is_same_v<Request, NoRequest>) {
            auto json = detail::read_endpoint_json(body);
            Result<bool> read = json ? from_json_value(*json, request) : Error{json.error()};
            if (!read) return {400, endpoint_error_json("unreadable request: " + read.error())};
          }
          auto answer = handler(request);
          if (!answer) {
            const auto& error = answer.error();
            return {error.status >= 400 && error.status < 600 ? error.status : 500,
                    endpoint_error_json(error.message)};
          }
          return {200, to_json(to_json_value(*answer))};
        });
  }

  bool empty() const { return endpoints_.empty(); }

  // The answer of the endpoint at `path` (percent-decoded), or nothing when none is there.
  // Another method than the endpoint's is refused with 405.
  std::optional<HttpResponse> answer(std::string_view method, std::string_view path,
                                     std::string_view body) const;
  // The same as an HTTP answer, never kept by a cache; nothing when no endpoint has the path.
  std::optional<Answer> answer(const Request& request) const;

 private:
  using Answering = std::function<HttpResponse(std::string_view body)>;
  struct Bound {
    std::string path;
    Method method;
    Answering answer;
  };

  void add(const char* path, Method method, Answering answer);
  const Bound* find(std::string_view path) const;

  std::vector<Bound> endpoints_;
};

// `handler` with `endpoints` in front.
Handler with_endpoints(const Endpoints& endpoints, Handler handler);

}  // namespace pwa::server
