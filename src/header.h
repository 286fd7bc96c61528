#pragma once

#include "pwa/component.h"

// The site's name on top of every page.
class header final : public pwa::ComponentOf<header> {
 public:
  pwa::Node render() override;
};

header newHeader();
