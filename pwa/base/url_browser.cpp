// with_path in the browser build: the browser's own URL parser, which costs the module nothing.

#include <emscripten.h>

#include <cstdint>

#include "pwa/base/url.h"
#include "pwa/browser/bridge.h"

namespace pwa {

namespace {

enum : int { parsed = 0, not_an_address = 1, no_host = 2 };

// clang-format off
EM_JS(std::uint32_t*, js_with_path, (const char* url, std::size_t url_length, const char* path,
                                     std::size_t path_length, int* outcome), {
  const bridge = Module.pwaBridge;
  let address;
  try {
    address = new URL(bridge.text(url, url_length));
  } catch (err) {
    HEAP32[outcome >> 2] = 1;
    return 0;
  }
  if (!address.host) {
    HEAP32[outcome >> 2] = 2;
    return 0;
  }
  address.pathname = bridge.text(path, path_length);
  address.hash = "";
  return bridge.put(address.href);
});
// clang-format on

}  // namespace

Result<std::string> with_path(std::string_view url, std::string_view path) {
  auto encoded = detail::encoded_path(path);
  int outcome = parsed;
  auto* block = js_with_path(url.data(), url.size(), encoded.data(), encoded.size(), &outcome);
  if (outcome == not_an_address) return detail::missing_scheme(url);
  if (outcome == no_host) return detail::missing_host(url);
  return browser::take_string(block);
}

}  // namespace pwa
