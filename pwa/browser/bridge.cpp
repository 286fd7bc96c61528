#include "pwa/browser/bridge.h"

#include <emscripten.h>

#include <cstdlib>

extern "C" {

// Where the page writes what it hands over; take_block frees it.
EMSCRIPTEN_KEEPALIVE void* pwa_alloc(std::size_t size) {
  void* block = std::malloc(size);
  if (!block) std::abort();  // out of memory: nothing sensible is left to do
  return block;
}

}  // extern "C"

namespace pwa::browser {

namespace {

// clang-format off
EM_JS(void, js_install_bridge, (), {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // Slot 0 is no object; freed slots hold undefined until they are given out again.
  const objects = [undefined];
  const free = [];
  Module.pwaBridge = {
    objects: objects,
    keep: (object) => {
      const handle = free.length ? free.pop() : objects.length;
      objects[handle] = object;
      return handle;
    },
    drop: (handle) => {
      if (handle && objects[handle] !== undefined) {
        objects[handle] = undefined;
        free.push(handle);
      }
    },
    // Exact bytes both ways: a NUL inside a text doesn't cut it short.
    text: (pointer, length) => {
      return decoder.decode(HEAPU8.subarray(pointer, pointer + length));
    },
    bytes: (pointer, length) => HEAPU8.slice(pointer, pointer + length),
    // A string (as UTF-8) or the bytes of an ArrayBuffer or typed array, as a block.
    put: (value) => {
      const bytes = typeof value === "string" ? encoder.encode(value) : new Uint8Array(value);
      const block = _pwa_alloc(bytes.length + 4);
      HEAPU32[block >> 2] = bytes.length;
      HEAPU8.set(bytes, block + 4);
      return block;
    },
  };
});
// clang-format on

}  // namespace

void install_bridge() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  js_install_bridge();
}

std::optional<std::string> take_block(std::uint32_t* block) {
  if (!block) return std::nullopt;
  std::string contents(reinterpret_cast<const char*>(block + 1), *block);
  std::free(block);
  return contents;
}

}  // namespace pwa::browser
