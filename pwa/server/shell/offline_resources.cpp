#include <algorithm>

#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

std::vector<std::string> offline_resources(const Shell& shell) {
  std::vector<std::string> resources;
  auto add = [&](const std::string& resource) {
    if (resource.empty()) return;
    if (std::find(resources.begin(), resources.end(), resource) != resources.end()) return;
    resources.push_back(resource);
  };
  for (const char* resource : {style_sheet_path, loader_path, manifest_path}) add(resource);
  add(support_script_path);
  add("/");
  add(wasm_path);
  add(shell.icon.default_icon);
  add(shell.icon.large);
  add(shell.icon.apple_touch);
  for (const auto& style : shell.styles) add(style);
  for (const auto& resource : shell.cache_resources) add(resource);
  return resources;
}

}  // namespace pwa::server
