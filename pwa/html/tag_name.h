#pragma once

// An element's tag name as parsed by gumbo, written the way a browser's DOM gives it: lower
// case, except SVG's mixed-case names ("foreignObject"), which keep SVG's spelling.

#include <gumbo.h>

#include <string>

namespace pwa {

std::string gumbo_tag_name(const GumboElement& element);

}  // namespace pwa
