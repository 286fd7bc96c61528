#include "pwa/endpoint.h"

#include "pwa/base/text.h"
#include "pwa/base/url.h"
#include "pwa/call_endpoint.h"
#include "pwa/json/reader.h"
#include "pwa/json/string.h"

namespace pwa {

const char* method_name(Method method) {
  return method == Method::get ? "GET" : "POST";
}

std::string endpoint_error_json(std::string_view message) {
  return "{\"error\":" + json_string(message) + "}";
}

namespace detail {

Result<JsonValue> read_endpoint_json(std::string_view body) {
  return parse_json(body);
}

EndpointError endpoint_error(int status, std::string_view body) {
  EndpointError error{status, "status " + pwa::decimal(status)};
  if (auto json = parse_json(body); json && json->is_object()) {
    if (const auto* message = json->find("error"); message && message->is_string()) {
      error.message = std::string(message->as_string());
    }
  }
  return error;
}

HttpRequest endpoint_request(Services& services, Method method, const char* path,
                             std::string body) {
  HttpRequest request;
  request.method = method_name(method);
  auto url = with_path(services.page_url(), path);
  // The page's own query is not the endpoint's.
  request.url = url ? url->substr(0, url->find('?')) : std::string(path);
  if (method != Method::get) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
  }
  return request;
}

}  // namespace detail

}  // namespace pwa
