#include <string_view>

#include "pwa/server/shell/assets.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

namespace {

// The one value of the sheet that is the site's; a custom property keeps the file valid CSS for
// its linter.
constexpr std::string_view background_placeholder = "var(--pwa-shell-background)";

}  // namespace

std::string shell_style_sheet(const Shell& shell) {
  std::string sheet(assets::shell_css);
  auto at = sheet.find(background_placeholder);
  if (at != std::string::npos)
    sheet.replace(at, background_placeholder.size(), shell.background_color);
  return sheet;
}

}  // namespace pwa::server
