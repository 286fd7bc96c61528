#pragma once

#include "pwa/component.h"

namespace orbelune {

// The site's name on top of every page.
class header final : public pwa::ComponentOf<header> {
 public:
  pwa::Node render() override;
};

header newHeader();

}  // namespace orbelune
