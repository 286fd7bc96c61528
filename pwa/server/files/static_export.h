#pragma once

// A static copy of the site: each path's answer written as a file, so the site can be hosted
// by any file server.

#include <string>
#include <string_view>
#include <vector>

#include "pwa/server/files/static_folder.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

// What a static copy holds besides the answers of its paths.
struct StaticCopy {
  std::vector<std::string> paths;
  // Removed before anything else is written and written after everything else: a file server
  // then never names the new version (in the worker script) beside files of the old one, nor
  // the old version beside files of the new.
  std::string written_last;
  // Copied into the copy's "web" as it is served, each file with its compressed forms; what
  // is there already and holds the same bytes is left alone, what the folder no longer has is
  // removed. Null leaves "web" as it is.
  const StaticFolder* static_folder = nullptr;
};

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
std::string generate_static_site(const Handler& site, std::string_view directory,
                                 const StaticCopy& copy, std::string_view public_url);

}  // namespace pwa::server
