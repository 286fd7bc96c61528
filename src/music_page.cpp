#include "src/music_page.h"

MusicPage NewMusicPage() { return {}; }

pwa::Node MusicPage::render() { return {}; }
