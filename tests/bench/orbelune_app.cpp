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
    made.route("/", orbelune::NewHomepage());
    made.route("/about", orbelune::NewAboutPage());
    made.route("/galaxies", orbelune::NewGalaxiesPage());
    made.route("/undertale", orbelune::NewUndertalePage());
    made.route("/blog", orbelune::NewBlogPage());
    made.route("/music", orbelune::NewMusicPage());
    made.handle("/html/get", orbelune::handleGetHTML);
    return made;
  }();
  return app;
}

}  // namespace bench
