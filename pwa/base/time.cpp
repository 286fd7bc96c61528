#include "pwa/base/time.h"

#include <date/date.h>

#include <algorithm>
#include <cstdlib>

namespace pwa {

namespace {

struct Civil {
  long long year;
  unsigned month, day, hour, minute, second, weekday;
};

// The calendar fields of the time in its own zone.
Civil civil(const Timestamp& time) {
  // Some 35,000 years either way is far outside the years that can be written, and keeps the
  // sum from overflowing and the calendar's day count (an int) from wrapping into a wrong year.
  constexpr std::int64_t limit = std::int64_t{1} << 40;
  std::int64_t local = std::clamp(time.unix_seconds, -limit, limit) + time.offset_seconds;
  std::int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  std::int64_t seconds = local - days * 86400;
  date::sys_days day{date::days{days}};
  date::year_month_day ymd{day};
  Civil out;
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<unsigned>(ymd.month());
  out.day = static_cast<unsigned>(ymd.day());
  out.hour = static_cast<unsigned>(seconds / 3600);
  out.minute = static_cast<unsigned>(seconds / 60 % 60);
  out.second = static_cast<unsigned>(seconds % 60);
  out.weekday = date::weekday{day}.c_encoding();
  return out;
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Appends `value` in decimal, padded with zeros to `width` digits. (No printf: it would weigh
// more in the browser build than everything here.)
void append_padded(std::string& out, long long value, int width) {
  char digits_text[24];
  int length = 0;
  do {
    digits_text[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = length; i < width; ++i) out += '0';
  while (length > 0) out += digits_text[--length];
}

void append_offset(std::string& out, std::int32_t offset_seconds, bool colon) {
  int minutes = std::abs(offset_seconds) / 60;
  out += offset_seconds < 0 ? '-' : '+';
  append_padded(out, minutes / 60, 2);
  if (colon) out += ':';
  append_padded(out, minutes % 60, 2);
}

// "15:04:05".
void append_clock(std::string& out, const Civil& c) {
  append_padded(out, c.hour, 2);
  out += ':';
  append_padded(out, c.minute, 2);
  out += ':';
  append_padded(out, c.second, 2);
}

// "2006-01-02".
void append_calendar_date(std::string& out, const Civil& c) {
  append_padded(out, c.year, 4);
  out += '-';
  append_padded(out, c.month, 2);
  out += '-';
  append_padded(out, c.day, 2);
}

// "Mon, 02 Jan 2006 15:04:05", the zone left to the caller.
void append_rfc1123_clock(std::string& out, const Civil& c) {
  static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  out += weekdays[c.weekday];
  out += ", ";
  append_padded(out, c.day, 2);
  out += ' ';
  out += months[c.month - 1];
  out += ' ';
  append_padded(out, c.year, 4);
  out += ' ';
  append_clock(out, c);
}

Error bad_time(std::string_view text) {
  return Error{"parsing time \"" + std::string(text) + "\" as RFC 3339: cannot parse"};
}

}  // namespace

Result<std::string> format_rfc3339(const Timestamp& time) {
  Civil c = civil(time);
  if (c.year < 0 || c.year > 9999) return Error{"year outside of range [0,9999]"};
  std::string out;
  append_calendar_date(out, c);
  out += 'T';
  append_clock(out, c);
  if (time.nanoseconds != 0) {
    std::string fraction;
    append_padded(fraction, time.nanoseconds, 9);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.' + fraction;
  }
  if (time.offset_seconds == 0) {
    out += 'Z';
  } else {
    append_offset(out, time.offset_seconds, true);
  }
  return out;
}

Result<Timestamp> parse_rfc3339(std::string_view text) {
  // The separators may be written in lower case ("t", "z").
  auto is = [&](std::size_t at, char upper) {
    return at < text.size() && (text[at] == upper || text[at] == upper - 'A' + 'a');
  };
  int year, month, day, hour, minute, second;
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) || !is(10, 'T') ||
      !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
      text[16] != ':' || !digits(text, 17, 2, second)) {
    return bad_time(text);
  }
  std::size_t at = 19;
  std::int32_t nanoseconds = 0;
  if (text[at] == '.' || text[at] == ',') {
    std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::size_t count = at - start;
    if (count == 0 || count > 9) return bad_time(text);
    int fraction = 0;
    digits(text, start, count, fraction);
    for (std::size_t i = count; i < 9; ++i) fraction *= 10;
    nanoseconds = fraction;
  }
  std::int32_t offset = 0;
  if (is(at, 'Z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int hours, minutes;
    if (!digits(text, at + 1, 2, hours) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2, minutes) || hours > 23 || minutes > 59) {
      return bad_time(text);
    }
    offset = (hours * 3600 + minutes * 60) * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return bad_time(text);
  }
  if (at != text.size()) return bad_time(text);

  date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                           date::day{static_cast<unsigned>(day)}};
  // A leap second (":60") can only end a UTC day. Seconds here count days of 86400 of them, so
  // it reads as the first second of the next day, after every other second of its own.
  constexpr int minutes_per_day = 24 * 60;
  int utc_minute =
      ((hour * 60 + minute - offset / 60) % minutes_per_day + minutes_per_day) % minutes_per_day;
  bool leap_second = second == 60 && utc_minute == minutes_per_day - 1;
  if (!ymd.ok() || hour > 23 || minute > 59 || (second > 59 && !leap_second)) {
    return Error{"parsing time \"" + std::string(text) + "\": field out of range"};
  }
  std::int64_t days = date::sys_days{ymd}.time_since_epoch().count();
  Timestamp time;
  time.unix_seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
  time.nanoseconds = nanoseconds;
  time.offset_seconds = offset;
  return time;
}

std::string format_rfc1123(const Timestamp& time) {
  std::string out;
  append_rfc1123_clock(out, civil(time));
  out += ' ';
  if (time.offset_seconds == 0) {
    out += "UTC";
  } else {
    append_offset(out, time.offset_seconds, false);
  }
  return out;
}

std::string format_http_date(std::int64_t unix_seconds) {
  Timestamp time;
  time.unix_seconds = unix_seconds;
  std::string out;
  append_rfc1123_clock(out, civil(time));
  out += " GMT";
  return out;
}

std::string format_utc_text(Timestamp time) {
  time.offset_seconds = 0;
  Civil c = civil(time);
  std::string out;
  append_calendar_date(out, c);
  out += ' ';
  append_clock(out, c);
  out += '.';
  append_padded(out, time.nanoseconds, 9);
  out += " +0000 UTC";
  return out;
}

}  // namespace pwa
