#include "pwa/base/text.h"

#include <cstddef>
#include <iterator>

namespace pwa::detail {

std::string decimal(std::uint64_t magnitude, bool negative) {
  char digits[21];  // 20 digits of the largest magnitude and the sign
  char* first = std::end(digits);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--first = '-';
  return std::string(first, static_cast<std::size_t>(std::end(digits) - first));
}

}  // namespace pwa::detail
