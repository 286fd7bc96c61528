#include "src/orbelune_app.h"

#include "src/about_page.h"
#include "src/actions.h"
#include "src/blog_page.h"
#include "src/galaxies_page.h"
#include "src/homepage.h"
#include "src/html.h"
#include "src/music_page.h"
#include "src/undertale_page.h"

namespace orbelune {

pwa::App orbelune_app() {
  pwa::App app;
  app.route<Homepage>("/");
  app.route<AboutPage>("/about");
  app.route<GalaxiesPage>("/galaxies");
  app.route<UndertalePage>("/undertale");
  app.route<BlogPage>("/blog");
  app.route<MusicPage>("/music");

  app.handle(actions::get_html, handleGetHTML);
  return app;
}

}  // namespace orbelune
