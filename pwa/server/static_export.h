#pragma once

// A static copy of the site: each path's answer written as a file, so the site can be hosted
// by any file server.

#include <string>
#include <string_view>
#include <vector>

#include "pwa/server/http/answer.h"

namespace pwa::server {

// Writes the body of `site`'s answer to a GET of each path (whatever its status) into
// `directory` ("" is "."): "/" as "index.html", any other path under its own name with ".html"
// added when its last segment has no extension. "/web" only makes the empty folder "web" when
// there is none. Missing folders are made with mode 0755. Paths that are not absolute or that
// hold ".." are refused. Each path is asked for at `public_url`, the address the copy will be
// served at ("https://example.org": an http or https address of a host alone), so that what a
// page says of its own address names that one. Each file gets its gzip (".gz") and brotli
// (".br") forms beside it, for file servers that send those instead. Returns the first
// failure's text, after which nothing more is written, or "" when every path was written.
std::string generate_static_site(const Handler& site, std::string_view directory,
                                 const std::vector<std::string>& paths,
                                 std::string_view public_url);

}  // namespace pwa::server
