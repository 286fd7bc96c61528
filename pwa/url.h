#pragma once

// The little URL handling that both builds share: an address with its path replaced.

#include <string>
#include <string_view>

#include "pwa/result.h"

namespace pwa {

// `url` with its path replaced by `path` (a path without a leading slash is placed at the root)
// and its fragment dropped; scheme, user information, host, port and query stay. Characters
// that may not stand in a path are percent-encoded. Fails for an address that has no scheme
// and host.
Result<std::string> with_path(std::string_view url, std::string_view path);

}  // namespace pwa
