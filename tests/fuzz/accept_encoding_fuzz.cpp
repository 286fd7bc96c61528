// The chosen encoding is one the client listed as a token of its own: br wherever it stands,
// since it is the smallest, otherwise the first gzip or deflate. For a body encoded while it is
// sent the first gzip or deflate comes first, then br; a request gets one of the two exactly
// when it gets the other.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/server/encoding/compression.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string_view trimmed(std::string_view token) {
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  return token;
}

// The encoding the rule above picks, read independently of the code under test.
std::string_view expected_encoding(std::string_view header) {
  std::string_view first;
  while (true) {
    auto comma = header.find(',');
    auto token = trimmed(header.substr(0, comma));
    if (token == "br") return token;
    if (first.empty() && (token == "gzip" || token == "deflate")) first = token;
    if (comma == std::string_view::npos) return first;
    header.remove_prefix(comma + 1);
  }
}

std::string_view expected_streamed_encoding(std::string_view header) {
  bool brotli = false;
  while (true) {
    auto comma = header.find(',');
    auto token = trimmed(header.substr(0, comma));
    if (token == "gzip" || token == "deflate") return token;
    brotli = brotli || token == "br";
    if (comma == std::string_view::npos) return brotli ? "br" : "";
    header.remove_prefix(comma + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view header(reinterpret_cast<const char*>(data), size);
  auto chosen = pwa::server::select_encoding(header);
  FUZZ_CHECK(chosen.empty() || chosen == "br" || chosen == "gzip" || chosen == "deflate");
  FUZZ_CHECK(chosen == expected_encoding(header));
  auto streamed = pwa::server::select_streamed_encoding(header);
  FUZZ_CHECK(streamed == expected_streamed_encoding(header));
  FUZZ_CHECK(streamed.empty() == chosen.empty());
  return 0;
}
