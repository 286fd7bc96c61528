// Orbelune's one entry point, for the server and for the browser, in the order of start-up.

#include <string_view>

#include "pwa/app.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"
#include "src/about_page.h"
#include "src/blog_page.h"
#include "src/galaxies_page.h"
#include "src/homepage.h"
#include "src/html.h"
#include "src/music_page.h"
#include "src/shell_settings.h"
#include "src/undertale_page.h"

using pwa::server::environment_setting;

int main() {
  pwa::App app;
  app.route<Homepage>("/");
  app.route<AboutPage>("/about");
  app.route<GalaxiesPage>("/galaxies");
  app.route<UndertalePage>("/undertale");
  app.route<BlogPage>("/blog");
  app.route<MusicPage>("/music");

  app.handle("/html/get", handleGetHTML);

  app.run_when_on_browser();

  pwa::server::Server server(app.router(), orbelune_shell());
  // The copy's pages name themselves at the address it will be served at.
  std::string_view public_url = environment_setting("ORBELUNE_PUBLIC_URL");
  auto copy_error = server.write_static_copy(
      "./staticsite", public_url.empty() ? "http://localhost:8000" : public_url);
  server.compress(1);

  // Writing the copy is all this mode does, so a deploy script must see when it failed; a
  // serving site keeps serving without it and reports only what ends it.
  if (environment_setting("GEN_STATIC_SITE") == "true") {
    if (copy_error.empty()) return 0;
    pwa::server::log_error(copy_error);
    return 1;
  }

  // Tests move the server off its usual port with ORBELUNE_ADDRESS.
  std::string_view address = environment_setting("ORBELUNE_ADDRESS");
  if (auto error = server.listen_and_serve(address.empty() ? ":8000" : address); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}
