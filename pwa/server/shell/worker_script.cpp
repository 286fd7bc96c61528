#include "pwa/json/string.h"
#include "pwa/server/shell/assets.h"
#include "pwa/server/shell/shell_resources.h"
#include "pwa/server/shell/version.h"

namespace pwa::server {

std::string worker_script(const Shell& shell) {
  std::string resources;
  for (const auto& resource : offline_resources(shell)) {
    resources += "  ";
    append_json_string(resources, resource);
    resources += ",\n";
  }
  std::string cache_name = "app-" + shell.version;
  return "// The offline worker: one cache per version, filled whole or not at all, then kept\n"
         "// with this version's own answers as they are fetched.\n" +
         worker_version_line(shell.version) + "const cacheName = " + json_string(cache_name) +
         ";\n"
         "const resourcesToCache = [\n" +
         resources + "];\n\n" + std::string(assets::worker_js);
}

}  // namespace pwa::server
