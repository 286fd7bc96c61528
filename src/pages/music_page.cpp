/*
 * Lays out the music page: the banner panel on the left and, in the main column, an introduction,
 * a warning in red and the player under its "Songs" heading. No song is named here, and the page
 * holds no playing state; it only places the player.
 */
#include "src/pages/music_page.h"

#include "src/widgets/block.h"
#include "src/widgets/music_player.h"
#include "src/widgets/page_frame.h"

namespace orbelune {

using pwa::div;
using pwa::Node;
using pwa::p;

MusicPage NewMusicPage() {
  return {};
}

// The warning is one sentence split over several literals, which join without a separator: "design
// ", "is most " and "certainly" need their trailing spaces. The heading and the player are
// separate siblings in the same div, so they have to be moved together.
Node MusicPage::render() {
  return newPage()
      .Title("Music!")
      .LeftBar(newHTMLBlock()
                   .Class("left")
                   .Class("leftbarblock")
                   .Src("/web/blocks/snippets/bannerpanel.html"))
      .Main(newUIBlock()
                .Class("right")
                .Class("contentblock")
                .UI(div().body(
                    p().cls("m-t5").text(
                        "I'm really picky about music and I rarely like a whole album.\n"
                        "My taste is almost only Japanese songs; it all started with Vocaloid.\n"
                        "Here are the songs, artists and albums I like the most:"),
                    p().cls("p-h3")
                        .style("color", "red")
                        .text("Warning! Player feature still in beta. Stuff can break and design "
                              "is most "
                              "certainly not final at all!"),
                    p().text("Just click one of the songs to play it."),
                    p().cls("p-h2").text("Songs"), newMusicPlayer())));
}

}  // namespace orbelune
