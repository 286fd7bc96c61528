#pragma once

// The site's app, for benchmarks that serve or open its pages.

#include <string>
#include <vector>

#include "pwa/app.h"

namespace bench {

struct RoutedPage {
  std::string name;
  std::string path;
};

// The routed pages, in the order the app binds them, each named after its path ("home" for "/").
const std::vector<RoutedPage>& routed_pages();

// The site's app, as the entry point runs it.
const pwa::App& orbelune_app();

}  // namespace bench
