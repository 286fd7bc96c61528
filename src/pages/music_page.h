/*
 * Declares the music page, a component without fields that only places its content.
 */
#pragma once

#include "pwa/component.h"

namespace orbelune {

class MusicPage final : public pwa::ComponentOf<MusicPage> {
 public:
  pwa::Node render() override;
};

MusicPage NewMusicPage();

}  // namespace orbelune
