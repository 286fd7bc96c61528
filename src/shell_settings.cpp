#include "src/shell_settings.h"

#include <string_view>

#include "pwa/server/environment.h"
#include "src/content_security_policy.h"
#include "src/data/song_files.h"

namespace orbelune {

namespace {

std::vector<std::string> offline_songs() {
  // Grouped by file type, as the list has always named them: MP3, then Opus, then M4A.
  std::vector<std::string> urls;
  for (std::string_view type : {".mp3", ".opus", ".m4a"}) {
    for (const auto& song : song_files) {
      if (song.file_name.ends_with(type)) urls.push_back(song_url(song));
    }
  }
  return urls;
}

}  // namespace

pwa::server::Shell orbelune_shell() {
  pwa::server::Shell shell;
  shell.name = "Orbelune";
  shell.title = "Orbelune";
  shell.loading_label = "Orbelune";
  shell.description = "A 1990's style PWA!";
  shell.author = "Corvash";
  shell.keywords = {"Based website", "Cool website", "PWA",  "Programming", "C++",
                    "C plus plus",   "Webassembly",  "WASM", "Tarnwick",    "Corvash"};
  shell.icon.default_icon = "/web/static/images/icon-small.png";
  shell.icon.large = "/web/static/images/icon.png";
  shell.background_color = "#362730";
  shell.theme_color = "#362730";
  shell.styles = {"/web/static/style.css", "/web/static/adreena.css", "/web/static/anisha.css",
                  "/web/static/havakana.css", "/web/static/form.css"};
  shell.cache_resources = {
      "/web/static/images/email3.gif",
      "/web/static/images/orbelune-banner.webp",
      "/web/static/images/background_star.gif",
      "/web/static/images/construction.gif",
      "/web/static/images/new.gif",
      "/web/static/images/globe.gif",
      "/web/static/images/gnu-head-sm.png",
      "/web/blocks/pages/about.html",
      "/web/blocks/pages/intro.html",
      "/web/blocks/snippets/bannerpanel.html",
  };
  for (auto& url : offline_songs()) shell.cache_resources.push_back(std::move(url));
  shell.loader_aliases = {"/orbelune.js"};
  shell.wasm_aliases = {"/orbelune.wasm"};
  shell.module_name = "OrbeluneModule";  // the browser build's export name (CMakeLists.txt)
  // The site API's base address; empty sends its requests to the site's own origin.
  shell.settings["apiUrl"] = pwa::server::environment_setting("API_URL");
  shell.content_security_policy = content_security_policy(shell.settings["apiUrl"]);
  // Set by scripts/dev, whose open pages reload themselves after each saved change.
  shell.reload_on_new_version = pwa::server::environment_setting("ORBELUNE_DEV") == "true";
  // Set by scripts/dev too: the file in which it tells open pages of saved style sheets and of
  // failed builds.
  shell.dev_status_file = pwa::server::environment_setting("ORBELUNE_DEV_STATUS");
  return shell;
}

}  // namespace orbelune
