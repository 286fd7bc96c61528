#include "src/music_page.h"

#include "src/page.h"

MusicPage NewMusicPage() {
  return {};
}

pwa::Node MusicPage::render() {
  return newPage().Title("Music!");
}
