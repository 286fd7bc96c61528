#include "pwa/json/records.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

namespace {

std::string icon(const std::string& src, const char* sizes) {
  std::string out;
  JsonObjectWriter object(out);
  object.string("src", src);
  object.string("type", "image/png");
  object.string("sizes", sizes);
  object.close();
  return out;
}

}  // namespace

std::string web_app_manifest(const Shell& shell) {
  std::string out;
  JsonObjectWriter object(out);
  object.string("short_name", shell.short_name);
  object.string("name", shell.name);
  object.string("description", shell.description);
  object.raw("icons", "[" + icon(shell.icon.default_icon, "192x192") + "," +
                          icon(shell.icon.large, "512x512") + "]");
  object.string("scope", "/");
  object.string("start_url", "/");
  object.string("background_color", shell.background_color);
  object.string("theme_color", shell.theme_color);
  object.string("display", "standalone");
  object.close();
  return out;
}

}  // namespace pwa::server
