#pragma once

// Hexadecimal digits: lowercase for digests, ids and JSON's \u escapes, uppercase for the
// percent escapes of addresses.

#include <string>
#include <string_view>

namespace pwa {

enum class HexCase { lower, upper };

// Appends the last `count` hexadecimal digits of `value`, the most significant first.
inline void append_hex(std::string& out, unsigned value, int count,
                       HexCase letters = HexCase::lower) {
  static constexpr char lower[] = "0123456789abcdef";
  static constexpr char upper[] = "0123456789ABCDEF";
  const char* digits = letters == HexCase::lower ? lower : upper;
  for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

// Two lowercase digits a byte.
inline std::string hex_lower(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) append_hex(out, byte, 2);
  return out;
}

}  // namespace pwa
