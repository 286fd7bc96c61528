/*
 * Shows the Undertale page as two HTML fragments named by path, over a background class of its
 * own.
 */
#include "src/pages/undertale_page.h"

#include "src/widgets/block.h"
#include "src/widgets/page_frame.h"

namespace orbelune {

UndertalePage NewUndertalePage() {
  return {};
}

// The left block passes "leftbarblock a" in one call: two class names parted by a space, as in an
// HTML class attribute, so the block matches the rules for either.
pwa::Node UndertalePage::render() {
  return newPage()
      .Title("Undertale")
      .BackgroundClass("undertale-bg")
      .Background()
      .LeftBar(newHTMLBlock()
                   .Class("left")
                   .Class("leftbarblock a")
                   .Src("/web/blocks/snippets/bannerpanel.html"))
      .Main(newHTMLBlock()
                .Class("right")
                .Class("contentblock")
                .Src("/web/blocks/pages/undertale.html"));
}

}  // namespace orbelune
