#include "api/cors.h"

#include <algorithm>

namespace api {

namespace http = pwa::server::http;

bool Cors::allowed(std::string_view origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

std::string_view Cors::allowed_origin(const pwa::server::Request& request) const {
  auto origin = request.find(http::field::origin);
  if (origin == request.end() || !allowed(origin->value())) return {};
  return origin->value();
}

void Cors::apply(const pwa::server::Request& request, pwa::server::Response& response) const {
  response.set(http::field::vary, "Origin");
  auto origin = allowed_origin(request);
  if (!origin.empty()) response.set(http::field::access_control_allow_origin, origin);
}

void Cors::apply(const pwa::server::Request& request, pwa::server::Answer& answer) const {
  answer.add_field("Vary", "Origin");
  auto origin = allowed_origin(request);
  if (!origin.empty()) answer.add_field("Access-Control-Allow-Origin", origin);
}

pwa::server::Response Cors::preflight(const pwa::server::Request& request) const {
  pwa::server::Response response{http::status::no_content, request.version()};
  apply(request, response);
  if (response.count(http::field::access_control_allow_origin) > 0) {
    response.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
    response.set(http::field::access_control_allow_headers, "Content-Type");
    response.set(http::field::access_control_max_age, "600");
  }
  return response;
}

}  // namespace api
