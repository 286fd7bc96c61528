#pragma once

// Cross-origin answers for the site's own pages, which live on another origin than the API.
// Only the configured origins are told they may read the answers; any other origin gets no
// permission at all, so browsers keep its scripts from reading them.

#include <string>
#include <vector>

#include "pwa/server/http/http.h"

namespace api {

class Cors {
 public:
  explicit Cors(std::vector<std::string> origins) : origins_(std::move(origins)) {}

  bool allowed(std::string_view origin) const;
  // Lets the request's origin read `response` when it is allowed. Every answer varies by
  // Origin, allowed or not, so that caches keep the two apart.
  void apply(const pwa::server::Request& request, pwa::server::Response& response) const;
  // The answer to a preflight request (OPTIONS) on a path the API serves.
  pwa::server::Response preflight(const pwa::server::Request& request) const;

 private:
  std::vector<std::string> origins_;
};

}  // namespace api
