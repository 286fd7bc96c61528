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

void Cors::apply(const pwa::server::Request& request, pwa::server::Answer& answer) const {
  answer.add_field("Vary", "Origin");
  auto origin = allowed_origin(request);
  if (!origin.empty()) answer.add_field("Access-Control-Allow-Origin", origin);
}

pwa::server::Answer Cors::preflight(const pwa::server::Request& request) const {
  pwa::server::Answer answer(http::status::no_content);
  if (!allowed_origin(request).empty()) {
    answer.add_field("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    answer.add_field("Access-Control-Allow-Headers", "Content-Type");
    answer.add_field("Access-Control-Max-Age", "600");
  }
  return answer;
}

}  // namespace api
