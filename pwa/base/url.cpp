#include "pwa/base/url.h"

#include <boost/url/parse.hpp>

namespace pwa {

Result<std::string> with_path(std::string_view url, std::string_view path) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return detail::missing_scheme(url);
  if (!parsed->has_authority() || parsed->encoded_host().empty()) return detail::missing_host(url);
  // Put together from the parsed parts rather than through url::set_encoded_path, which writes
  // a path that starts with "//" as "/.//".
  std::string out(parsed->scheme());
  out += "://";
  out += parsed->encoded_authority();
  out += detail::encoded_path(path);
  if (parsed->has_query()) {
    out += '?';
    out += parsed->encoded_query();
  }
  return out;
}

}  // namespace pwa
