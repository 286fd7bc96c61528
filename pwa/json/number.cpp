#include "pwa/json/number.h"

#include <charconv>
#include <cstdlib>

namespace pwa {

// The server never changes the C locale, so strtod reads "." as the decimal point.
double json_number_value(const char* text) {
  return std::strtod(text, nullptr);
}

std::string json_number_text(double value) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

}  // namespace pwa
