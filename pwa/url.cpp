#include "pwa/url.h"

#include <cctype>

namespace pwa {

namespace {

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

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
    case '%':
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<std::string> with_path(std::string_view url, std::string_view path) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || !valid_scheme(url.substr(0, scheme_end))) {
    return Error{"parse \"" + std::string(url) + "\": missing protocol scheme"};
  }
  auto authority_start = scheme_end + 3;
  auto authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  if (authority_end == authority_start) {
    return Error{"parse \"" + std::string(url) + "\": missing host"};
  }
  std::string_view query;
  // A "?" inside the fragment starts no query.
  auto fragment = url.find('#', authority_end);
  auto query_start = url.find('?', authority_end);
  if (query_start < fragment) {
    query = url.substr(query_start, fragment == std::string_view::npos ? std::string_view::npos
                                                                       : fragment - query_start);
  }

  std::string out(url.substr(0, authority_end));
  if (!path.starts_with('/')) out += '/';
  static constexpr char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    // An escape already made stays; a "%" that starts none would make the address invalid.
    bool stray_percent = c == '%' && (i + 2 >= path.size() ||
                                      !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                                      !std::isxdigit(static_cast<unsigned char>(path[i + 2])));
    if (stays_in_path(c) && !stray_percent) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  out += query;
  return out;
}

}  // namespace pwa
