/*
 * Declares the homepage as a component that adds no fields, so one instance renders like another.
 */
#pragma once

#include "pwa/component.h"

class Homepage final : public pwa::ComponentOf<Homepage> {
 public:
  pwa::Node render() override;
};

Homepage NewHomepage();
