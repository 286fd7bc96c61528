#pragma once

// The web-app shell around the pages: what the page head, the manifest, the loader script and
// the offline worker say about the app. Settings left empty take the defaults of `resolved()`.

#include <map>
#include <string>
#include <vector>

#include "pwa/server/shell/shell_paths.h"

namespace pwa::server {

struct Icon {
  std::string default_icon;  // favicon, 192x192 manifest icon, loading image
  std::string large;         // 512x512 manifest icon
  std::string apple_touch;   // home-screen icon
};

struct Shell {
  std::string name;
  std::string short_name;
  std::string title;
  std::string loading_label;
  std::string description;
  std::string author;
  std::vector<std::string> keywords;
  std::string lang;
  Icon icon;
  std::string background_color;
  std::string theme_color;
  std::string image;  // the Open Graph preview image
  std::vector<std::string> styles;
  std::vector<std::string> cache_resources;
  std::string version;  // empty: a new one at each start
  // Further paths that answer with the loader script ("/app.js") and the module ("/app.wasm"),
  // for pages that still name the app's older files.
  std::vector<std::string> loader_aliases;
  std::vector<std::string> wasm_aliases;
  // The function that the support script defines to start the module (its export name);
  // "Module", the compiler's own default, when empty.
  std::string module_name;
  // Settings handed to the browser build through the loader script, by name.
  std::map<std::string, std::string> settings;
  // The pages' Content-Security-Policy, which only the app can know (the hosts its pages
  // reach); none when empty.
  std::string content_security_policy;
  // For the edit loop only: the page keeps no offline copy and reloads itself as soon as the
  // server runs a new version, instead of offering the update. Server sets this and
  // dev_status_file itself when the environment names the status file as PWA_DEV_STATUS.
  bool reload_on_new_version = false;
  // With reload_on_new_version: the file in which the edit loop tells the open page of saved
  // style sheets and failed builds (dev_status_path says its form); empty when it tells nothing.
  std::string dev_status_file;

  // The settings with every default filled in.
  Shell resolved() const;
};

// The page's first script, written inline at the top of its head: it starts compiling the
// module as soon as the page is read, so that the loader, which runs once the whole page is
// in, finds it compiled and starts it at once. A page's Content-Security-Policy allows it by
// its hash: early_compile_script_source() ("'sha256-...'") belongs in its script-src.
std::string_view early_compile_script();
std::string early_compile_script_source();

}  // namespace pwa::server
