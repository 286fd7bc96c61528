#pragma once

#include "pwa/component.h"

class AboutPage final : public pwa::ComponentOf<AboutPage> {
 public:
  pwa::Node render() override;
};

AboutPage NewAboutPage();
