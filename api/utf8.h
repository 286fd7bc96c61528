#pragma once

// Whether text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. The JSON reader passes any bytes through, and a stored
// comment must not break the list for every other visitor.

#include <string_view>

namespace api {

bool valid_utf8(std::string_view text);

}  // namespace api
