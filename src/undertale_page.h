#pragma once

#include "pwa/component.h"

class UndertalePage final : public pwa::ComponentOf<UndertalePage> {
 public:
  pwa::Node render() override;
};

UndertalePage NewUndertalePage();
