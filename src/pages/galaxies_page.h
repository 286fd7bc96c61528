#pragma once

#include "pwa/component.h"

namespace orbelune {

class GalaxiesPage final : public pwa::ComponentOf<GalaxiesPage> {
 public:
  pwa::Node render() override;
};

GalaxiesPage NewGalaxiesPage();

}  // namespace orbelune
