#pragma once

#include "pwa/component.h"

namespace orbelune {

// The main menu in the responsive menu: a side pane when wide, an overlay when narrow.
class navbar final : public pwa::ComponentOf<navbar> {
 public:
  pwa::Node render() override;
};

navbar newNavbar();

}  // namespace orbelune
