#include "src/content_security_policy.h"

#include <algorithm>

#include "pwa/server/shell/shell.h"
#include "src/data/song_files.h"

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

bool is_one_of(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

bool is_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool all_of(std::string_view text, bool (*allowed)(char)) {
  for (char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

// A host name or an IPv4 address ("api.example", "127.0.0.1"), or an IPv6 one in brackets.
bool is_host(std::string_view host) {
  if (host.starts_with('[')) {
    return host.size() > 2 && host.ends_with(']') &&
           all_of(host.substr(1, host.size() - 2),
                  [](char c) { return is_hex(c) || is_one_of(c, ":."); });
  }
  return !host.empty() &&
         all_of(host, [](char c) { return is_alphanumeric(c) || c == '-' || c == '.'; });
}

// RFC 3986's path characters but the quote: no blank, no query or fragment.
bool is_path(std::string_view path) {
  for (std::size_t at = 0; at < path.size(); ++at) {
    char c = path[at];
    if (c == '%') {
      if (at + 2 >= path.size() || !is_hex(path[at + 1]) || !is_hex(path[at + 2])) return false;
      at += 2;
    } else if (!is_alphanumeric(c) && !is_one_of(c, "-._~!$&()*+,;=:@/")) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_api_url(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  auto scheme = url.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") return false;
  auto rest = url.substr(scheme_end + 3);
  auto path_start = std::min(rest.find('/'), rest.size());
  auto authority = rest.substr(0, path_start);
  auto path = rest.substr(path_start);
  auto host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
  if (host_end == 0 || host_end > authority.size()) host_end = authority.size();
  auto port = authority.substr(host_end);
  if (!port.empty()) {
    port.remove_prefix(1);  // the ':'
    if (port.empty() || port.size() > 5 || authority[host_end] != ':' ||
        !all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
  }
  return is_host(authority.substr(0, host_end)) && is_path(path);
}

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
