// shown_raw_html in the browser build: the browser's own parser and serialiser, the very ones
// that mount a raw HTML node.

#include <emscripten.h>

#include <cstdint>

#include "pwa/browser/bridge.h"
#include "pwa/html/writer.h"

namespace pwa {

namespace {

// clang-format off
EM_JS(std::uint32_t*, js_shown_raw_html, (const char* html, std::size_t length), {
  const bridge = Module.pwaBridge;
  const parsed = document.createElement("template");
  parsed.innerHTML = bridge.text(html, length);
  const shown = parsed.content.firstElementChild;
  return bridge.put(shown ? shown.outerHTML : "<div></div>");
});
// clang-format on

}  // namespace

std::string shown_raw_html(std::string_view html) {
  auto root = raw_html_root(html);
  return browser::take_string(js_shown_raw_html(root.data(), root.size()));
}

}  // namespace pwa
