#pragma once

// The shell's generated resources. Each takes resolved settings (Shell::resolved) whose version
// is set; they are made once per process and served from memory.

#include <string>
#include <vector>

#include "pwa/server/shell/shell.h"

namespace pwa::server {

// "/manifest.webmanifest" and "/manifest.json".
std::string web_app_manifest(const Shell& shell);
// "/app.js": installs the offline worker, reports app updates and starts the module; in the edit
// loop's mode (reload_on_new_version) it also reloads the page on a new version.
std::string loader_script(const Shell& shell);
// "/app-worker.js": the offline worker.
std::string worker_script(const Shell& shell);
// "/app.css": the loading indicator and the default menu button.
std::string shell_style_sheet(const Shell& shell);

// What the offline worker stores at install, in order, without empty entries or duplicates.
std::vector<std::string> offline_resources(const Shell& shell);

}  // namespace pwa::server
