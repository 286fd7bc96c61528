#pragma once

// Standard Base64 (RFC 4648, with padding), the form local storage keeps byte strings in.

#include <string>
#include <string_view>

#include "pwa/base/result.h"

namespace pwa {

std::string base64_encode(std::string_view bytes);
// Fails on a length that is not a multiple of 4 or a byte outside the alphabet, naming where.
Result<std::string> base64_decode(std::string_view text);

}  // namespace pwa
