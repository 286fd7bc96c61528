#include "pwa/error_boundary.h"

namespace pwa {

ErrorBoundary& ErrorBoundary::Child(Node child) {
  Ichild = std::move(child);
  return *this;
}

ErrorBoundary& ErrorBoundary::Fallback(Node fallback) {
  Ifallback = std::move(fallback);
  return *this;
}

// A new child is given its chance.
void ErrorBoundary::on_update(Context&) {
  failed_ = false;
  failure_.clear();
}

bool ErrorBoundary::catch_failure(std::string_view message) {
  failed_ = true;
  failure_ = std::string(message);
  return true;
}

Node ErrorBoundary::render() {
  return failed_ ? Ifallback : Ichild;
}

}  // namespace pwa
