#include "tests/bench/orbelune_app.h"

#include "src/app.h"

namespace bench {

const std::vector<RoutedPage>& routed_pages() {
  static const std::vector<RoutedPage> pages = [] {
    std::vector<RoutedPage> named;
    for (const auto& path : orbelune_app().router().paths()) {
      named.push_back({path == "/" ? "home" : path.substr(1), path});
    }
    return named;
  }();
  return pages;
}

const pwa::App& orbelune_app() {
  static const pwa::App app = orbelune::orbelune_app();
  return app;
}

}  // namespace bench
