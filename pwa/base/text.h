#pragma once

// Small text helpers every part of the program shares.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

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

namespace detail {

std::string decimal(std::uint64_t magnitude, bool negative);

}  // namespace detail

// The decimal digits of a whole number, a minus sign first when it is negative, as
// std::to_string writes them. The library's conversion writes two digits at a time from a
// table of its own: code and data that the browser module, whose numbers are keys, offsets and
// pixels, does without.
template <std::integral T>
std::string decimal(T value) {
  if constexpr (std::is_signed_v<T>) {
    if (value < 0) return detail::decimal(0 - static_cast<std::uint64_t>(value), true);
  }
  return detail::decimal(static_cast<std::uint64_t>(value), false);
}

}  // namespace pwa
