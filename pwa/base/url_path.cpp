#include <cctype>
#include <string>
#include <vector>

#include "pwa/base/hex.h"
#include "pwa/base/url.h"

namespace pwa::detail {

namespace {

// RFC 3986's pchar and "/", with "%" left to the caller.
bool stays_in_path(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
      return true;
    default:
      return false;
  }
}

bool starts_escape(std::string_view path, std::size_t at) {
  return at + 2 < path.size() && path[at] == '%' &&
         std::isxdigit(static_cast<unsigned char>(path[at + 1])) &&
         std::isxdigit(static_cast<unsigned char>(path[at + 2]));
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The browser counts an escaped dot ("%2e") as a dot here.
bool is_dot(std::string_view segment) {
  return segment == "." || lower_case(segment) == "%2e";
}

bool is_double_dot(std::string_view segment) {
  auto lower = lower_case(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Resolves "." and ".." segments of an absolute path; a last one leaves a trailing slash.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::string_view rest = path.substr(1);
  while (true) {
    auto slash = rest.find('/');
    auto segment = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      if (!kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();
    } else if (is_dot(segment)) {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (auto segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string encoded_path(std::string_view path) {
  std::string out;
  if (!path.starts_with('/')) out += '/';
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (stays_in_path(c) || starts_escape(path, i)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      append_hex(out, c, 2, HexCase::upper);
    }
  }
  return without_dot_segments(out);
}

Error missing_scheme(std::string_view url) {
  return Error{"parse \"" + std::string(url) + "\": missing protocol scheme"};
}

Error missing_host(std::string_view url) {
  return Error{"parse \"" + std::string(url) + "\": missing host"};
}

}  // namespace pwa::detail
