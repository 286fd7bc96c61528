#pragma once

// Brotli (RFC 7932) of a whole body in one call, for bodies that are compressed once and kept:
// the static copy's siblings and the constant answers of the server.

#include <optional>
#include <string>
#include <string_view>

namespace pwa::server {

inline constexpr int brotli_min_quality = 0;
inline constexpr int brotli_max_quality = 11;

// `data` as one brotli stream at `quality` (0 fastest to 11 smallest; anything else throws
// std::invalid_argument) with the encoder's default 4 MiB window, which every decoder takes;
// nothing when the encoder fails (input beyond what it can take in one call).
std::optional<std::string> brotli_compressed(std::string_view data, int quality);

}  // namespace pwa::server
