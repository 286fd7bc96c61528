/*
 * Declares the Undertale page, a component without fields whose look is set in its render.
 */
#pragma once

#include "pwa/component.h"

namespace orbelune {

class UndertalePage final : public pwa::ComponentOf<UndertalePage> {
 public:
  pwa::Node render() override;
};

UndertalePage NewUndertalePage();

}  // namespace orbelune
