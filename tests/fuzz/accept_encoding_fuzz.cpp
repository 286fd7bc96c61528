// The chosen encoding is one the client listed as a token of its own, and the first such.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/server/compression.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string_view trimmed(std::string_view token) {
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  return token;
}

// The first token that names gzip or deflate, read independently of the code under test.
std::string_view first_listed(std::string_view header) {
  while (true) {
    auto comma = header.find(',');
    auto token = trimmed(header.substr(0, comma));
    if (token == "gzip" || token == "deflate") return token;
    if (comma == std::string_view::npos) return {};
    header.remove_prefix(comma + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view header(reinterpret_cast<const char*>(data), size);
  auto chosen = pwa::server::select_encoding(header);
  FUZZ_CHECK(chosen.empty() || chosen == "gzip" || chosen == "deflate");
  FUZZ_CHECK(chosen == first_listed(header));
  return 0;
}
