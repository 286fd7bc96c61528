#include "pwa/json_string.h"
#include "pwa/server/shell_resources.h"

namespace pwa::server {

namespace {

void member(std::string& out, const char* key, const std::string& value) {
  if (out.size() > 1) out += ',';
  append_json_string(out, key);
  out += ':';
  append_json_string(out, value);
}

std::string icon(const std::string& src, const char* sizes) {
  std::string out = "{";
  member(out, "src", src);
  member(out, "type", "image/png");
  member(out, "sizes", sizes);
  return out + "}";
}

}  // namespace

std::string web_app_manifest(const Shell& shell) {
  std::string out = "{";
  member(out, "short_name", shell.short_name);
  member(out, "name", shell.name);
  member(out, "description", shell.description);
  out += ",\"icons\":[" + icon(shell.icon.default_icon, "192x192") + "," +
         icon(shell.icon.large, "512x512") + "]";
  member(out, "scope", "/");
  member(out, "start_url", "/");
  member(out, "background_color", shell.background_color);
  member(out, "theme_color", shell.theme_color);
  member(out, "display", "standalone");
  return out + "}";
}

}  // namespace pwa::server
