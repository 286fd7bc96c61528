#pragma once

// Where a blog post's fragment may be: the browser fetches a path that begins with "http" from
// that address and any other from the site's own origin, so a post names either a path of the
// site or an http(s) address, and nothing that would become another address or a script.

#include <string_view>

#include "pwa/base/result.h"

namespace api {

// An absolute path of the site ("/web/blocks/posts/hello.html": no "//" start, which would
// name another host, no "." or ".." segment, no query or fragment, only the characters a path
// holds, escapes included), or an http or https address with a host, written in lower case as
// the browser's test reads it. The error says which rule failed.
pwa::Result<bool> check_post_path(std::string_view path);

}  // namespace api
