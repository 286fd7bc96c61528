#pragma once

// Calling an endpoint of the app's own server (see endpoint.h) from a hook, handler or task:
//
//   pwa::call_endpoint(context, list_books, query, [](pwa::EndpointResult<BookList> answer) {...});
//
// The request goes to the page's own origin; `done` runs once, on the UI thread, with the
// answer read into its type or with why there is none. On the server, within a render, the
// app's own endpoints answer at once, so a route hook that calls one renders what it answered.

#include <string>
#include <type_traits>
#include <utility>

#include "pwa/base/callback.h"
#include "pwa/context.h"
#include "pwa/endpoint.h"

namespace pwa {

namespace detail {

// A request for `path` with `body` on the origin of the page `services` shows.
HttpRequest endpoint_request(Services& services, Method method, const char* path, std::string body);

}  // namespace detail

template <class Request, class Answer>
void call_endpoint(Services& services, const Endpoint<Request, Answer>& endpoint,
                   const std::type_identity_t<Request>& request,
                   std::type_identity_t<Callback<void(EndpointResult<Answer>)>> done) {
  std::string body =
      endpoint.method == Method::get ? std::string() : to_json(to_json_value(request));
  services.fetch(
      detail::endpoint_request(services, endpoint.method, endpoint.path, std::move(body)),
      [done = std::move(done)](Result<HttpResponse> response) {
        if (!response) return done(EndpointError{0, response.error()});
        if (response->status != 200) {
          return done(detail::endpoint_error(response->status, response->body));
        }
        auto json = detail::read_endpoint_json(response->body);
        Answer answer;
        Result<bool> read = json ? from_json_value(*json, answer) : Error{json.error()};
        if (!read) return done(EndpointError{0, "unreadable answer: " + read.error()});
        done(std::move(answer));
      });
}

}  // namespace pwa
