#pragma once

// What the browser-side C++ shares with the page's JavaScript. JS objects stay on the JS side, in
// a table whose indexes C++ holds as handles; strings and bytes come back into C++ as blocks of
// wasm memory that the JS side fills: a 32-bit byte length, then the bytes.

#include <cstdint>
#include <optional>
#include <string>

namespace pwa::browser {

// Sets up the JS side (Module.pwaBridge) once; every other call into the page relies on it.
void install_bridge();

// The contents of a block the page handed over, which is freed here. A null block stands for
// the page's null.
std::optional<std::string> take_block(std::uint32_t* block);
inline std::string take_string(std::uint32_t* block) {
  return take_block(block).value_or("");
}

}  // namespace pwa::browser
