#pragma once

// Points in time with nanoseconds and the zone offset they were given in, and every text form
// the program writes them in: RFC 3339 (in JSON), RFC 1123 (shown to visitors and in HTTP's
// Date field) and the UTC text a version is made from.

#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/base/result.h"

namespace pwa {

struct Timestamp {
  // Seconds since 1970-01-01T00:00:00Z; the default is the zero time, 0001-01-01T00:00:00Z.
  std::int64_t unix_seconds = -62135596800;
  std::int32_t nanoseconds = 0;     // 0 to 999999999
  std::int32_t offset_seconds = 0;  // east of UTC

  bool is_zero() const { return unix_seconds == -62135596800 && nanoseconds == 0; }
  bool operator==(const Timestamp&) const = default;
};

// "2006-01-02T15:04:05.999999999Z07:00": the fraction without trailing zeros (none for a whole
// second), "Z" for UTC. Fails outside the years 0 to 9999.
Result<std::string> format_rfc3339(const Timestamp& time);
// Any RFC 3339 time, with or without a fraction of a second.
Result<Timestamp> parse_rfc3339(std::string_view text);
// "Mon, 02 Jan 2006 15:04:05 UTC" in the timestamp's own zone: "UTC" for UTC, otherwise the
// offset as a sign and four digits.
std::string format_rfc1123(const Timestamp& time);
// "Sun, 06 Nov 1994 08:49:37 GMT": RFC 1123 as HTTP's date fields write it, always in UTC.
std::string format_http_date(std::int64_t unix_seconds);
// "2006-01-02 15:04:05.000000000 +0000 UTC": the time in UTC, to the nanosecond.
std::string format_utc_text(Timestamp time);

}  // namespace pwa
