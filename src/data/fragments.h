#pragma once

// Remote HTML: fragments fetched once per path by the "/html/get" action and kept in the state
// store under their path, where every block that shows one follows it.

#include <optional>
#include <string>

#include "pwa/action.h"
#include "pwa/context.h"

namespace orbelune {

enum status : int {
  neverLoaded = 0,
  loading = 1,
  loadingErr = 2,
  loaded = 3,
};

struct htmlContent {
  status Status = neverLoaded;
  std::optional<std::string> Error;  // only while Status is loadingErr
  std::string Data;                  // only while Status is loaded

  bool operator==(const htmlContent&) const = default;
};

// The state key of the fragment at `src`: the path itself.
std::string htmlState(const std::string& src);

// The global handler of "/html/get": fetches the fragment named by the tag "path" unless it is
// loading or loaded already, and stores each step under its key.
void handleGetHTML(pwa::TaskContext& context, const pwa::Action& action);

}  // namespace orbelune
