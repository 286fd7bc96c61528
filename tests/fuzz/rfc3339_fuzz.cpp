// A time that is read and written back reads the same, and writing is stable; any time that
// can be written at all reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "pwa/base/time.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The input's first bytes as a time: any second, a valid fraction, a whole-minute offset of
// less than a day either way.
void check_written_time(const std::uint8_t* data, std::size_t size) {
  std::int64_t seconds = 0;
  std::uint32_t fraction = 0;
  std::int16_t minutes = 0;
  if (size < sizeof seconds + sizeof fraction + sizeof minutes) return;
  std::memcpy(&seconds, data, sizeof seconds);
  std::memcpy(&fraction, data + sizeof seconds, sizeof fraction);
  std::memcpy(&minutes, data + sizeof seconds + sizeof fraction, sizeof minutes);
  pwa::Timestamp time;
  time.unix_seconds = seconds;
  time.nanoseconds = static_cast<std::int32_t>(fraction % 1000000000);
  time.offset_seconds = (minutes % (24 * 60)) * 60;
  pwa::format_rfc1123(time);
  auto written = pwa::format_rfc3339(time);
  if (!written) return;
  auto reread = pwa::parse_rfc3339(*written);
  FUZZ_CHECK(reread && *reread == time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_written_time(data, size);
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
