#pragma once

#include "pwa/component.h"

class MusicPage final : public pwa::ComponentOf<MusicPage> {
 public:
  pwa::Node render() override;
};

MusicPage NewMusicPage();
