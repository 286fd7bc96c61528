#include "pwa/router.h"

namespace pwa {

void Router::add(const char* path, MakePage make) {
  for (auto& route : routes_) {
    if (route.path == path) {
      route.make = make;
      return;
    }
  }
  routes_.push_back({path, make});
}

Router::MakePage Router::make_for(std::string_view path) const {
  for (const auto& route : routes_) {
    if (route.path == path) return route.make;
  }
  return fallback_;
}

std::unique_ptr<Component> Router::page_for(std::string_view path) const {
  auto make = make_for(path);
  return make ? make() : nullptr;
}

std::vector<std::string> Router::paths() const {
  std::vector<std::string> paths;
  paths.reserve(routes_.size());
  for (const auto& route : routes_) paths.push_back(route.path);
  return paths;
}

}  // namespace pwa
