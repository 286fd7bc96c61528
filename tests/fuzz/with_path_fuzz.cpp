// An address with its path replaced is a valid URL with the same scheme, authority and query as
// the page's, the path asked for (at the root when relative) and no fragment.

#include <boost/url/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/url.h"
#include "tests/fuzz/fuzz_check.h"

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
  if (path.find('%') == std::string_view::npos) FUZZ_CHECK(url->path() == expected);
  return 0;
}
