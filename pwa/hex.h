#pragma once

// Bytes as lowercase hexadecimal digits, two a byte: how digests and ids are written.

#include <string>
#include <string_view>

namespace pwa {

inline std::string hex_lower(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

}  // namespace pwa
