#include "pwa/json_number.h"

#include <cstdlib>

namespace pwa {

// The server never changes the C locale, so strtod reads "." as the decimal point.
double json_number_value(const char* text) {
  return std::strtod(text, nullptr);
}

}  // namespace pwa
