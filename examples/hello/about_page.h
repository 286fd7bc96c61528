#pragma once

// The page at "/about": a text it fetches for itself, the number of visits, and a way back. A
// link between two routes of the app is followed in the browser without loading a page.

#include <string>

#include "pwa/component.h"

namespace hello {

class AboutPage final : public pwa::ComponentOf<AboutPage> {
 public:
  void on_nav(pwa::Context& context) override;
  pwa::Node render() override;

  std::string about;
  int visits = 0;
};

}  // namespace hello
