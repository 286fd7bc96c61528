#include "api/post_path.h"

#include <boost/url/parse.hpp>

#include "api/probe_target.h"

namespace api {

namespace {

pwa::Result<bool> check_site_path(std::string_view path) {
  if (path.starts_with("//")) return pwa::Error{"a path starting with // names another host"};
  auto parsed = boost::urls::parse_relative_ref(path);
  if (!parsed) return pwa::Error{"not a path: " + parsed.error().message()};
  const auto& url = *parsed;
  if (url.has_query() || url.has_fragment()) {
    return pwa::Error{"a post's path has no query or fragment"};
  }
  // Decoded, as the browser reads "%2e%2e" too.
  for (const auto& segment : url.segments()) {
    if (segment == "." || segment == "..") return pwa::Error{"a path can't hold . or .."};
  }
  return true;
}

}  // namespace

pwa::Result<bool> check_post_path(std::string_view path) {
  if (path.starts_with("http")) {
    if (!path.starts_with("http://") && !path.starts_with("https://")) {
      return pwa::Error{"an address starts with http:// or https://"};
    }
    if (auto target = parse_probe_target(path); !target) return pwa::Error{target.error()};
    return true;
  }
  if (!path.starts_with('/')) {
    return pwa::Error{"neither a path of the site (starting with /) nor an http(s) address"};
  }
  return check_site_path(path);
}

}  // namespace api
