#include "pwa/server/site_address_files.h"

#include <boost/beast/core/string.hpp>

#include "pwa/html/writer.h"

namespace pwa::server {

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
    origin = escaped;
  }
  std::string out;
  out.reserve(text.size());
  while (true) {
    auto at = text.find(site_address_placeholder);
    out += text.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += origin;
    text.remove_prefix(at + site_address_placeholder.size());
  }
}

}  // namespace pwa::server
