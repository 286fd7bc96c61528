/*
 * Keeps a map of songs and the id of the selected one. Mounting fills the map from the fixed list;
 * a click posts switch_song with an id, handleSwitchSong checks and stores it, and render then
 * puts an audio element above the list.
 */
#include "src/widgets/music_player.h"

#include "pwa/event.h"
#include "src/actions.h"
#include "src/data/song_files.h"

namespace orbelune {

using pwa::Action;
using pwa::audio;
using pwa::Context;
using pwa::div;
using pwa::Event;
using pwa::Node;
using pwa::p;
using pwa::range;
using pwa::span;

song newSong() {
  return {};
}

song& song::Title(std::string title) {
  ITitle = std::move(title);
  return *this;
}

song& song::URL(std::string url) {
  IURL = std::move(url);
  return *this;
}

song& song::ID(std::string id) {
  IID = std::move(id);
  return *this;
}

musicPlayer newMusicPlayer() {
  return {};
}

void musicPlayer::on_mount(Context& context) {
  context.handle_action(actions::switch_song,
                        [this](Context& c, const Action& a) { handleSwitchSong(c, a); });
  for (const auto& file : song_files) {
    auto entry =
        newSong().Title(std::string(file.title)).URL(song_url(file)).ID(std::string(file.id));
    // Keyed by id, so a repeated id would replace the earlier entry, and the map orders the songs
    // by id rather than as listed.
    songs[entry.IID] = entry;
  }
}

// The action's value must be a song id. A missing or unknown one is logged and the current
// selection stays.
void musicPlayer::handleSwitchSong(Context& context, const Action& action) {
  auto id = action.string_value();
  if (!id) {
    return context.log_error("Error calling handleSwitchSong function. Title value was not found");
  }
  auto found = songs.find(*id);
  if (found == songs.end()) {
    return context.log_error("Error getting song. Song with title does not exist");
  }
  currentlySelectedSong = found->second.IID;
  context.update();
}

// `id` has to be a key of `songs`, since operator[] would otherwise add an empty song while
// rendering.
Node musicPlayer::songEntry(const std::string& id) {
  return div()
      .style("border", "solid 1px red")
      .style("width", "fit-content")
      .body(span()
                .style("text-decoration", "underline")
                .style("width", "fit-content")
                .cls(currentlySelectedSong.empty() ? "finger-hover" : "")
                .text(songs[id].ITitle)
                .on_click([this, id](Context& context, Event&) {
                  auto found = songs.find(id);
                  if (found == songs.end()) return;
                  context.post_action(Action(actions::switch_song, found->second.IID));
                }));
}

Node musicPlayer::render() {
  auto list = div().body(range(
      songs, [this](const std::string& id, const song&) { return songEntry(id).with_key(id); }));
  if (currentlySelectedSong.empty()) return list;
  // handleSwitchSong stores only ids found in the map, so operator[] finds an entry here and
  // inserts none.
  const song& playing = songs[currentlySelectedSong];
  return div().body(p().cls("p-h3").text("Currently playing: " + playing.ITitle),
                    audio().attr("src", playing.IURL).flag("controls").flag("autoplay"), list);
}

}  // namespace orbelune
