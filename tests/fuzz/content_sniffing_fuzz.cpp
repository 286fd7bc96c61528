// Sniffing always names a type and looks at no byte past the first 512.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pwa/server/http/content_type.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto type = pwa::server::sniff_content_type(body);
  FUZZ_CHECK(!type.empty());
  FUZZ_CHECK(type == pwa::server::sniff_content_type(body.substr(0, 512)));
  pwa::server::content_type_for_path(body);
  return 0;
}
