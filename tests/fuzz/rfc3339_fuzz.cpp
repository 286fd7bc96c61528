// A time that is read and written back reads the same, and writing is stable.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/time.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto time = pwa::parse_rfc3339(text);
  if (!time) return 0;
  FUZZ_CHECK(time->nanoseconds >= 0 && time->nanoseconds <= 999999999);
  pwa::format_rfc1123(*time);
  auto written = pwa::format_rfc3339(*time);
  if (!written) return 0;
  auto reread = pwa::parse_rfc3339(*written);
  FUZZ_CHECK(reread);
  FUZZ_CHECK(*reread == *time);
  auto rewritten = pwa::format_rfc3339(*reread);
  FUZZ_CHECK(rewritten && *rewritten == *written);
  return 0;
}
