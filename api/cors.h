#pragma once

// Cross-origin answers for the site's own pages, which live on another origin than the API.
// Only the configured origins are told they may read the answers; any other origin gets no
// permission at all, so browsers keep its scripts from reading them.

#include <string>
#include <string_view>
#include <vector>

#include "pwa/server/http/answer.h"
#include "pwa/server/http/http.h"

namespace api {

class Cors {
 public:
  explicit Cors(std::vector<std::string> origins) : origins_(std::move(origins)) {}

  bool allowed(std::string_view origin) const;
  // Lets the request's origin read `answer` when it is allowed, by fields added to those it
  // has. Every answer varies by Origin, allowed or not, so that caches keep the two apart.
  void apply(const pwa::server::Request& request, pwa::server::Answer& answer) const;
  // The answer to a preflight request (OPTIONS) on a path the API serves, before apply.
  pwa::server::Answer preflight(const pwa::server::Request& request) const;

 private:
  // The request's Origin when it is one of the allowed, else "".
  std::string_view allowed_origin(const pwa::server::Request& request) const;

  std::vector<std::string> origins_;
};

}  // namespace api
