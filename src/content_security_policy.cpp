#include "src/content_security_policy.h"

#include "pwa/server/shell/shell.h"
#include "src/song_files.h"

namespace orbelune {

namespace {

// "https://api.example:8443" of "https://api.example:8443/base/", or "" when `url` names no
// origin of its own.
std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "";
  auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, authority_end));
}

}  // namespace

std::string content_security_policy(std::string_view api_url) {
  std::string songs = "https://" + std::string(song_host);
  std::string api = origin_of(api_url);
  std::string connect = "'self' " + songs + (api.empty() ? "" : " " + api);
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " +
         pwa::server::early_compile_script_source() +
         "; style-src 'self' 'unsafe-inline'; img-src 'self'; media-src 'self' " + songs +
         "; connect-src " + connect +
         "; object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'";
}

}  // namespace orbelune
