#pragma once

// A button that counts its clicks. The count is the component's state: kept across renders of
// the page, starting at 0 in the server's page and counting once the browser has taken it over.

#include "pwa/component.h"

namespace newapp {

class Counter final : public pwa::ComponentOf<Counter> {
 public:
  pwa::Node render() override;

  int clicks = 0;
};

}  // namespace newapp
