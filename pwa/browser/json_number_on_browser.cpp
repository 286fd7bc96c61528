// json_number_value in the browser build: the browser's own Number(), which costs the module
// nothing, where a decimal conversion of our own would bring its tables of powers of ten.

#include <emscripten.h>

#include "pwa/json_number.h"

namespace pwa {

namespace {

// clang-format off
EM_JS(double, js_number, (const char* text), {
  return Number(UTF8ToString(text));
});
// clang-format on

}  // namespace

double json_number_value(const char* text) {
  return js_number(text);
}

}  // namespace pwa
