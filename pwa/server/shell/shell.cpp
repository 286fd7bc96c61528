#include "pwa/server/shell/shell.h"

namespace pwa::server {

Shell Shell::resolved() const {
  Shell shell = *this;
  if (shell.short_name.empty()) shell.short_name = shell.name;
  if (shell.title.empty()) shell.title = shell.name;
  if (shell.loading_label.empty()) shell.loading_label = shell.name;
  if (shell.lang.empty()) shell.lang = "en";
  if (shell.icon.apple_touch.empty()) shell.icon.apple_touch = shell.icon.default_icon;
  if (shell.icon.large.empty()) shell.icon.large = shell.icon.default_icon;
  if (shell.background_color.empty()) shell.background_color = "#2d2c2c";
  if (shell.theme_color.empty()) shell.theme_color = shell.background_color;
  if (shell.module_name.empty()) shell.module_name = "Module";
  return shell;
}

}  // namespace pwa::server
