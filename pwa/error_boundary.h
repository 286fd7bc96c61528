#pragma once

// A subtree that may fail, with what to show instead when it does:
//
//   pwa::ErrorBoundary().Child(BookDetails().Id(id)).Fallback(p().text("This book cannot be
//   shown"))
//
// A component inside that calls Context::fail is logged, and the boundary shows its fallback in
// place of its whole child from then on, on the server as in the browser; the rest of the page
// goes on. A boundary whose child changes (another address, another book) shows the new child
// again.

#include <string>
#include <string_view>

#include "pwa/component.h"

namespace pwa {

class ErrorBoundary final : public ComponentOf<ErrorBoundary> {
 public:
  static auto configuration() { return fields(&ErrorBoundary::Ichild, &ErrorBoundary::Ifallback); }

  ErrorBoundary& Child(Node child);
  ErrorBoundary& Fallback(Node fallback);

  void on_update(Context& context) override;
  bool catch_failure(std::string_view message) override;
  Node render() override;

  // The failure being shown, "" while the child is.
  const std::string& failure() const { return failure_; }

  Node Ichild;
  Node Ifallback;

 private:
  std::string failure_;
  bool failed_ = false;
};

}  // namespace pwa
