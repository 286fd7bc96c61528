/*
 * Shows the About page as two HTML fragments named by path, the banner panel on the left and the
 * text in the main column. Both paths are also in the offline list of shell_settings.cpp, so a
 * renamed fragment must change there too.
 */
#include "src/pages/about_page.h"

#include "src/widgets/block.h"
#include "src/widgets/page_frame.h"

namespace orbelune {

AboutPage NewAboutPage() {
  return {};
}

pwa::Node AboutPage::render() {
  return newPage()
      .Title("About me")
      .LeftBar(newHTMLBlock()
                   .Class("left")
                   .Class("leftbarblock")
                   .Src("/web/blocks/snippets/bannerpanel.html"))
      .Main(
          newHTMLBlock().Class("right").Class("contentblock").Src("/web/blocks/pages/about.html"));
}

}  // namespace orbelune
