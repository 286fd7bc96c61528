#pragma once

// The application as the entry point describes it: its routes, then the browser step.

#include <string>

#include "pwa/router.h"

namespace pwa {

class App {
 public:
  template <class Page>
  void route(std::string path, const Page& page) {
    router_.route(std::move(path), page);
  }

  const Router& router() const { return router_; }

  // In the browser build this starts the browser runtime and never returns. In the server build
  // it does nothing.
  void run_when_on_browser();

 private:
  Router router_;
};

}  // namespace pwa
