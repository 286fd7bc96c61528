/*
 * Works out the scheme and authority a site is reached at, strictly from a given URL or from what
 * a request says of itself, and writes such an origin into text that holds the placeholder. A bad
 * URL is an error; a request is taken as it stands.
 */
#include "pwa/server/files/site_address_files.h"

#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

#include "pwa/html/writer.h"

namespace pwa::server {

Result<PublicAddress> public_address(std::string_view url) {
  auto refused = [&] {
    return Error{"the public address \"" + std::string(url) +
                 "\" must be an http or https address of a host alone"};
  };
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return refused();
  auto scheme = parsed->scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) {
    return refused();
  }
  if (parsed->host().empty() || parsed->has_userinfo() || parsed->has_query() ||
      parsed->has_fragment() || (!parsed->path().empty() && parsed->path() != "/")) {
    return refused();
  }
  std::string host(parsed->encoded_host_and_port());
  return PublicAddress{std::string(parsed->scheme()) + "://" + host, host};
}

bool names_site_address(std::string_view path) {
  return path == "/robots.txt" || path == "/sitemap.xml";
}

std::string request_origin(const Request& request) {
  std::string_view target = request.target();
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.size() > scheme.size() &&
        boost::beast::iequals(target.substr(0, scheme.size()), scheme)) {
      return std::string(target.substr(0, target.find_first_of("/?#", scheme.size())));
    }
  }
  return "http://" + std::string(request[http::field::host]);
}

std::string with_site_address(std::string_view path, std::string_view text,
                              std::string_view origin) {
  std::string escaped;
  if (path.ends_with(".xml")) {
    append_escaped_attribute(escaped, origin);
    // `origin` now views `escaped`, which therefore has to live until the loop ends.
    origin = escaped;
  }
  std::string out;
  out.reserve(text.size());
  while (true) {
    auto at = text.find(site_address_placeholder);
    out += text.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += origin;
    // Goes on behind the placeholder and not over inserted text, so an origin that itself holds
    // `{origin}` cannot loop.
    text.remove_prefix(at + site_address_placeholder.size());
  }
}

}  // namespace pwa::server
