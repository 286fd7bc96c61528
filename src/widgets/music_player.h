#pragma once

// A small player over the site's fixed list of songs: a click on a title plays that song in an
// audio element with the browser's own controls.

#include <map>
#include <string>

#include "pwa/action.h"
#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

struct song {
  std::string ITitle;
  std::string IID;
  std::string IURL;

  song& Title(std::string title);
  song& URL(std::string url);
  song& ID(std::string id);
};

song newSong();

class musicPlayer final : public pwa::ComponentOf<musicPlayer> {
 public:
  std::map<std::string, song> songs;
  std::string currentlySelectedSong;

  void on_mount(pwa::Context& context) override;
  void handleSwitchSong(pwa::Context& context, const pwa::Action& action);
  pwa::Node render() override;

 private:
  pwa::Node songEntry(const std::string& id);
};

musicPlayer newMusicPlayer();

}  // namespace orbelune
