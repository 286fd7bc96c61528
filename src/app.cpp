/*
 * Assembles the app: six paths are each bound to a page type, and handleGetHTML is registered for
 * the fragment action.
 */
#include "src/app.h"

#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/pages/about_page.h"
#include "src/pages/blog_page.h"
#include "src/pages/galaxies_page.h"
#include "src/pages/homepage.h"
#include "src/pages/music_page.h"
#include "src/pages/undertale_page.h"

namespace orbelune {

pwa::App orbelune_app() {
  pwa::App app;
  app.route<Homepage>("/");
  app.route<AboutPage>("/about");
  app.route<GalaxiesPage>("/galaxies");
  app.route<UndertalePage>("/undertale");
  app.route<BlogPage>("/blog");
  app.route<MusicPage>("/music");

  // Registered on the app, not by a page, so that blocks on different pages share one fetching
  // handler.
  app.handle(actions::get_html, handleGetHTML);
  return app;
}

}  // namespace orbelune
