#pragma once

// The site as the entry point puts it together, for benchmarks that serve or open its pages.

#include <string>
#include <vector>

#include "pwa/app.h"

namespace bench {

struct RoutedPage {
  std::string name;
  std::string path;
};

// The six routed pages, in the order the entry point binds them.
const std::vector<RoutedPage>& routed_pages();

// The app with every route and the global handler that the entry point registers.
const pwa::App& orbelune_app();

}  // namespace bench
