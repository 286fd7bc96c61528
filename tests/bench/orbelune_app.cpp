#include "tests/bench/orbelune_app.h"

#include "src/about_page.h"
#include "src/blog_page.h"
#include "src/galaxies_page.h"
#include "src/homepage.h"
#include "src/html.h"
#include "src/music_page.h"
#include "src/undertale_page.h"

namespace bench {

const std::vector<RoutedPage>& routed_pages() {
  static const std::vector<RoutedPage> pages = {{"home", "/"},
                                                {"about", "/about"},
                                                {"galaxies", "/galaxies"},
                                                {"undertale", "/undertale"},
                                                {"blog", "/blog"},
                                                {"music", "/music"}};
  return pages;
}

const pwa::App& orbelune_app() {
  static const pwa::App app = [] {
    pwa::App made;
    made.route("/", NewHomepage());
    made.route("/about", NewAboutPage());
    made.route("/galaxies", NewGalaxiesPage());
    made.route("/undertale", NewUndertalePage());
    made.route("/blog", NewBlogPage());
    made.route("/music", NewMusicPage());
    made.handle("/html/get", handleGetHTML);
    return made;
  }();
  return app;
}

}  // namespace bench
