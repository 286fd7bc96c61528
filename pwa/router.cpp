#include "pwa/router.h"

namespace pwa {

namespace {

bool is_pattern(std::string_view path) {
  return path.find("/:") != std::string_view::npos || path.find("/*") != std::string_view::npos;
}

// Whether `path` matches `pattern`, segment by segment; what the pattern captures goes into
// `params` (left as it was when the path does not match).
bool matches(std::string_view pattern, std::string_view path, RouteParams* params) {
  RouteParams captured;
  while (true) {
    if (pattern.empty() || path.empty()) {
      if (!pattern.empty() || !path.empty()) return false;
      break;
    }
    // Both start with "/": compare the segments after it.
    if (pattern.front() != '/' || path.front() != '/') return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
    auto pattern_end = pattern.find('/');
    auto segment = pattern.substr(0, pattern_end);
    if (segment.starts_with('*') && pattern_end == std::string_view::npos) {
      captured.add(std::string(segment.substr(1)), std::string(path));
      break;
    }
    auto path_end = path.find('/');
    auto value = path.substr(0, path_end);
    if (segment.starts_with(':')) {
      if (value.empty()) return false;
      captured.add(std::string(segment.substr(1)), std::string(value));
    } else if (segment != value) {
      return false;
    }
    pattern =
        pattern_end == std::string_view::npos ? std::string_view() : pattern.substr(pattern_end);
    path = path_end == std::string_view::npos ? std::string_view() : path.substr(path_end);
  }
  if (params) *params = std::move(captured);
  return true;
}

}  // namespace

void Router::add(const char* path, MakePage make) {
  for (auto& route : routes_) {
    if (route.path == path) {
      route.make = make;
      return;
    }
  }
  routes_.push_back({path, make, is_pattern(path)});
}

Router::MakePage Router::make_for(std::string_view path, RouteParams* params,
                                  RouteKind* kind) const {
  *kind = RouteKind::route;
  for (const auto& route : routes_) {
    if (!route.pattern && route.path == path) return route.make;
  }
  for (const auto& route : routes_) {
    if (route.pattern && matches(route.path, path, params)) return route.make;
  }
  if (fallback_) {
    *kind = RouteKind::fallback;
    return fallback_;
  }
  *kind = not_found_ ? RouteKind::not_found : RouteKind::none;
  return not_found_;
}

RoutedPage Router::route_for(std::string_view path) const {
  RoutedPage routed;
  auto make = make_for(path, &routed.params, &routed.kind);
  if (make) routed.page = make();
  return routed;
}

std::unique_ptr<Component> Router::page_for(std::string_view path) const {
  return route_for(path).page;
}

bool Router::has_page(std::string_view path) const {
  RouteKind kind;
  return make_for(path, nullptr, &kind) != nullptr;
}

std::vector<std::string> Router::paths() const {
  std::vector<std::string> paths;
  paths.reserve(routes_.size());
  for (const auto& route : routes_) {
    if (!route.pattern) paths.push_back(route.path);
  }
  return paths;
}

}  // namespace pwa
