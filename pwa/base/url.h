#pragma once

// The little URL handling that both builds share: an address with its path replaced. The
// browser build asks the browser's own URL parser, the server build Boost.URL, so that each
// reads addresses as its platform does.

#include <string>
#include <string_view>

#include "pwa/base/result.h"

namespace pwa {

// `url` with its path replaced by `path` (a path without a leading slash is placed at the root)
// and its fragment dropped; scheme, user information, host, port and query stay, and a "?" that
// follows the fragment is the fragment's. Characters that may not stand in a path are
// percent-encoded ("%" too, unless it starts an escape); "." and ".." segments are resolved.
// Fails for an address that has no scheme and host.
Result<std::string> with_path(std::string_view url, std::string_view path);

namespace detail {

// `path` as it stands in an address: behind a slash, percent-encoded, its dot segments
// resolved, as `with_path` says.
std::string encoded_path(std::string_view path);

Error missing_scheme(std::string_view url);
Error missing_host(std::string_view url);

}  // namespace detail

}  // namespace pwa
