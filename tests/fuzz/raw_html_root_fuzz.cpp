// The root of raw HTML is the input without surrounding blanks or nothing, opens with a tag,
// and taking the root of a root changes nothing.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/html/writer.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  auto root = pwa::raw_html_root(html);
  if (root.empty()) return 0;
  FUZZ_CHECK(root.data() >= html.data() && root.data() + root.size() <= html.data() + html.size());
  FUZZ_CHECK(root[0] == '<' && std::isalpha(static_cast<unsigned char>(root[1])));
  FUZZ_CHECK(pwa::raw_html_root(root) == root);
  return 0;
}
