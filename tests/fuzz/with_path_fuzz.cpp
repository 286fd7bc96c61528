// An address with its path replaced is a valid URL with the same scheme, authority and query as
// the page's, the path asked for (at the root when relative) with its "." and ".." segments
// resolved, and no fragment.

#include <boost/url/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/base/url.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// RFC 3986's own algorithm (5.2.4), written out step by step as the reference: the code under
// test resolves segments another way.
std::string removed_dot_segments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.erase(0, 3);
    } else if (input.starts_with("./")) {
      input.erase(0, 2);
    } else if (input.starts_with("/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input == "/.." ? "/" : input.substr(3);
      auto last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      auto end = input.find('/', 1);
      output += input.substr(0, end);
      input.erase(0, end == std::string::npos ? input.size() : end);
    }
  }
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The page's address, a newline, then the path.
  auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  auto page = input.substr(0, newline);
  auto path = input.substr(newline + 1);

  auto joined = pwa::with_path(page, path);
  auto page_url = boost::urls::parse_uri(page);
  // The page's own address is one a browser accepted. Boost.URL also takes "h:8p" as port 8
  // and path "p", which no browser does.
  if (!page_url || !page_url->has_authority()) return 0;
  if (!page_url->encoded_path().empty() && !page_url->encoded_path().starts_with('/')) return 0;
  if (!joined) return 0;
  auto url = boost::urls::parse_uri(*joined);
  FUZZ_CHECK(url);
  FUZZ_CHECK(url->scheme() == page_url->scheme());
  FUZZ_CHECK(url->encoded_authority() == page_url->encoded_authority());
  FUZZ_CHECK(url->has_query() == page_url->has_query());
  FUZZ_CHECK(url->encoded_query() == page_url->encoded_query());
  FUZZ_CHECK(!url->has_fragment());
  std::string expected = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  // Escapes are left out: the browser also reads "%2e" as a dot, which the reference does not.
  if (path.find('%') == std::string_view::npos) {
    FUZZ_CHECK(url->path() == removed_dot_segments(expected));
  }
  return 0;
}
