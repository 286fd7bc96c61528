#pragma once

// Small text helpers every part of the program shares.

#include <string_view>

namespace pwa {

// HTTP's optional white space around list items and field values.
inline constexpr std::string_view blanks = " \t";
// White space in the wider sense, for lines of files and settings.
inline constexpr std::string_view white_space = " \t\r\n\f\v";

// `text` without the `characters` at its two ends.
inline std::string_view trim(std::string_view text, std::string_view characters = blanks) {
  auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace pwa
