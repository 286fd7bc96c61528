/*
 * Declares the About page, a component without fields whose content is fixed in its render.
 */
#pragma once

#include "pwa/component.h"

namespace orbelune {

class AboutPage final : public pwa::ComponentOf<AboutPage> {
 public:
  pwa::Node render() override;
};

AboutPage NewAboutPage();

}  // namespace orbelune
