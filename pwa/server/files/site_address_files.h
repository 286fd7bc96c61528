#pragma once

// robots.txt and sitemap.xml name the site by its absolute address, which only the request
// knows: the same folder is served on a developer's port, behind a proxy and as a static copy
// for a public host. Their files in the static folder write that address as `{origin}`, and
// each answer puts in the origin it was asked at.

#include <string>
#include <string_view>

#include "pwa/base/result.h"
#include "pwa/server/http/http.h"

namespace pwa::server {

inline constexpr std::string_view site_address_placeholder = "{origin}";

// Where the site is served for its visitors (a proxy's address, or a static copy's), as the
// scheme and authority that every request names.
struct PublicAddress {
  std::string origin;  // "https://example.org:8443"
  std::string host;    // "example.org:8443"
};

// The address of `url`, an http or https address of a host alone: the site's pages link to
// each other from the root, and anything after the authority would end up inside every
// page's own address.
Result<PublicAddress> public_address(std::string_view url);

// Whether the answer to `path` is a file that names the site's address.
bool names_site_address(std::string_view path);

// "http://host:port" as the request names it: its Host field, or the scheme and authority of a
// target in absolute form.
std::string request_origin(const Request& request);

// The file of `path`, `text`, with every `{origin}` replaced by `origin`: escaped for XML in
// the sitemap, since a Host field is the client's to write.
std::string with_site_address(std::string_view path, std::string_view text,
                              std::string_view origin);

}  // namespace pwa::server
