#pragma once

#include "pwa/component.h"

class GalaxiesPage final : public pwa::ComponentOf<GalaxiesPage> {
 public:
  pwa::Node render() override;
};

GalaxiesPage NewGalaxiesPage();
