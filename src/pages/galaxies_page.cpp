/*
 * Builds a page of recommended websites as a fixed tree of elements. The left column names the
 * banner panel by path, while the main column is written out here inside a uiBlock: a title, an
 * introduction and two sections, each a heading over a list. Every list entry holds one link with
 * status, configured by chained calls for its address, its label and the text beside it. The page
 * keeps no state and registers no handlers, so adding a site means adding one more li to the list
 * it belongs in.
 */
#include "src/pages/galaxies_page.h"

#include "src/widgets/block.h"
#include "src/widgets/link_with_status.h"
#include "src/widgets/page_frame.h"
#include "src/widgets/text_with_tooltip.h"

namespace orbelune {

using pwa::div;
using pwa::img;
using pwa::li;
using pwa::Node;
using pwa::p;
using pwa::ul;

GalaxiesPage NewGalaxiesPage() {
  return {};
}

namespace {

// Styles a section title as a paragraph with heading classes, not as an h2 element, so its look
// rests on the style sheets and it is no heading in the document outline. Both sections go through
// here, which keeps their titles alike.
Node section_heading(std::string text) {
  return p().cls("p-h2").cls("mt-20").cls("mb-10").cls("bold").text(std::move(text));
}

}  // namespace

// Adjacent string literals are joined with nothing between them, so each piece must end in its own
// space or newline: "whose little " and "server is" read as "whose little server is". The last
// entry calls LinkBody where the others call LinkText, because its label is an element: a text
// with an image as its tooltip. The image states its size, 129 by 122, which lets the browser
// reserve the room before the file arrives. Its path also stands in the offline list of
// shell_settings.cpp, so renaming the file means changing both places.
Node GalaxiesPage::render() {
  return newPage()
      .Title("Galaxies")
      .LeftBar(newHTMLBlock()
                   .Class("left")
                   .Class("leftbarblock")
                   .Src("/web/blocks/snippets/bannerpanel.html"))
      .Main(
          newUIBlock()
              .Class("right")
              .Class("contentblock")
              .UI(div().body(
                  p().cls("p-h1").text("Galaxies"),
                  p().cls("content-text")
                      .text(
                          "Here I collect really cool pages I found floating around the internet.\n"
                          "Some of them are blogs, some are single blog posts.\n"
                          "The ones at the top are special: they are my friends' websites!\n"
                          "Please visit them, their makers worked hard on them."),
                  div().body(
                      section_heading("My friends!"),
                      ul().body(
                          li().body(
                              newLinkWithStatus()
                                  .Link("https://tilde.town/")
                                  .LinkText("tilde.town")
                                  .Text("My buddy Pix lives here: a keen Linux user whose little "
                                        "server is offline more often than not, which is what gave "
                                        "me the idea for these online/offline lights.")),
                          li().body(
                              newLinkWithStatus()
                                  .Link("https://neocities.org/")
                                  .LinkText("Moth")
                                  .Text("Minimalist and perfect. I wish mine were this clean.")),
                          li().body(newLinkWithStatus()
                                        .Link("https://sdf.org/")
                                        .LinkText("Quill")
                                        .Text("A really cool website. Go and have a look around!")),
                          li().body(
                              newLinkWithStatus()
                                  .Link("https://envs.net/")
                                  .LinkText("envs.net")
                                  .Text("Another friend's brand new website. That dark design is "
                                        "gorgeous.")))),
                  div().body(
                      section_heading("Neat webspaces"),
                      p().cls("m-t5")
                          .style("margin-left", "10px")
                          .text("Just neat websites and causes I support. I don't necessarily know "
                                "the "
                                "people behind them, but I wanted to share them here."),
                      ul().body(
                          li().body(
                              newLinkWithStatus()
                                  .Link("https://theevilliouschronicles.fandom.com/")
                                  .LinkText("The Evillious Chronicles Wiki, a fan guide")
                                  .Text("A whole website about a series of Japanese light novels "
                                        "and songs. Amazing work; look the series up if you don't "
                                        "know it yet!")),
                          li().body(
                              newLinkWithStatus()
                                  .Link("https://www.gnu.org/")
                                  .LinkBody(
                                      newTextWithTooltip()
                                          .Text("The GNU Project")
                                          .Tooltip(
                                              img()
                                                  .attr("src", "/web/static/images/gnu-head-sm.png")
                                                  .attr("width", "129")
                                                  .attr("height", "122")
                                                  .attr("alt", "GNU")))
                                  .Text("The official website of the GNU Project, which stands "
                                        "for free/libre software, not to be mixed up with open "
                                        "source. Read up on it, it's worth your time.")))))));
}

}  // namespace orbelune
