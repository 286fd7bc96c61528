#include "pwa/server/http/byte_ranges.h"

#include <boost/beast/core/string.hpp>
#include <limits>
#include <string>

#include "pwa/server/http/plain_answer.h"

namespace pwa::server {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the digits at `at` into `value`; false when there are none or they overflow.
bool read_number(std::string_view text, std::size_t& at, std::uint64_t& value) {
  if (at >= text.size() || !is_digit(text[at])) return false;
  value = 0;
  constexpr auto most = std::numeric_limits<std::int64_t>::max();  // an off_t
  while (at < text.size() && is_digit(text[at])) {
    auto digit = static_cast<std::uint64_t>(text[at++] - '0');
    if (value > (most - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

void skip_spaces(std::string_view text, std::size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
}

// An If-Range that holds: an entity tag equal to the answer's. A date never holds, since no
// answer names its Last-Modified: the whole body is then the safe answer.
bool if_range_holds(const Request& request, const Answer& answer) {
  auto found = request.find(http::field::if_range);
  if (found == request.end()) return true;
  std::string_view value = found->value();
  if (value.size() < 2 || value.back() != '"' || value.starts_with("W/")) return false;
  return value == answer.field("ETag");
}

Answer not_satisfiable(std::uint64_t length) {
  auto answer = plain_answer(http::status::range_not_satisfiable);
  answer.add_field("Content-Range", "bytes */" + std::to_string(length));
  return answer;
}

}  // namespace

RangeChoice choose_range(std::string_view range, std::uint64_t length) {
  using Kind = RangeChoice::Kind;
  constexpr std::string_view unit = "bytes=";
  if (range.size() <= unit.size() || !boost::beast::iequals(range.substr(0, unit.size()), unit)) {
    return {};
  }
  // A field that does not parse asks for nothing the body holds, as nginx answers it.
  const RangeChoice malformed{Kind::unsatisfiable, {}};
  RangeChoice chosen = malformed;  // until a range the body holds comes
  bool found = false;
  std::size_t at = unit.size();
  while (true) {
    std::uint64_t start = 0, end = 0;
    skip_spaces(range, at);
    bool open_end = false;
    bool suffix = at < range.size() && range[at] == '-';
    if (suffix) {
      ++at;
    } else {
      if (!read_number(range, at, start)) return malformed;
      skip_spaces(range, at);
      if (at >= range.size() || range[at++] != '-') return malformed;
      skip_spaces(range, at);
      open_end = at == range.size() || range[at] == ',';
    }
    if (open_end) {
      end = length;  // one past the last byte
    } else {
      if (!read_number(range, at, end)) return malformed;
      skip_spaces(range, at);
      if (at < range.size() && range[at] != ',') return malformed;
      if (suffix) {
        start = end < length ? length - end : 0;
        end = length == 0 ? 0 : length - 1;
      }
      end = end >= length ? length : end + 1;
    }
    if (start < end) {
      // A second range that the body holds: the whole body, 200.
      if (found) return {};
      found = true;
      chosen = {Kind::part, {start, end - start}};
    } else if (start == 0) {
      // "0-" of an empty body, or the like: there is nothing to cut.
      return {};
    }
    // Ranges of which the body holds nothing are passed over; none at all is 416.
    if (at >= range.size()) return chosen;
    ++at;  // the comma
  }
}

void select_range(const Request& request, Answer& answer) {
  if (!answer.ranges || answer.status != http::status::ok || answer.part ||
      request.method() != http::verb::get) {
    return;
  }
  auto range = request.find(http::field::range);
  if (range == request.end()) return;
  auto length = answer.body_length();
  if (!length || !if_range_holds(request, answer)) return;
  auto chosen = choose_range(range->value(), *length);
  switch (chosen.kind) {
    case RangeChoice::Kind::whole:
      return;
    case RangeChoice::Kind::unsatisfiable:
      answer = not_satisfiable(*length);
      return;
    case RangeChoice::Kind::part:
      break;
  }
  const auto& part = chosen.part;
  answer.status = http::status::partial_content;
  answer.add_field("Content-Range", "bytes " + std::to_string(part.offset) + "-" +
                                        std::to_string(part.offset + part.size - 1) + "/" +
                                        std::to_string(*length));
  answer.part = part;
}

}  // namespace pwa::server
