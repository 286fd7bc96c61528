// Decoding undoes encoding for any bytes, and whatever decodes encodes to a text that decodes
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/base/base64.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto encoded = pwa::base64_encode(input);
  FUZZ_CHECK(encoded.size() % 4 == 0);
  auto round_trip = pwa::base64_decode(encoded);
  FUZZ_CHECK(round_trip && *round_trip == input);

  auto decoded = pwa::base64_decode(input);
  if (!decoded) return 0;
  FUZZ_CHECK(decoded->size() <= input.size());
  auto again = pwa::base64_decode(pwa::base64_encode(*decoded));
  FUZZ_CHECK(again && *again == *decoded);
  return 0;
}
