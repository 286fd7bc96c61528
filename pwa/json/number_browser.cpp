// json_number_value in the browser build: the browser's own Number(), which costs the module
// nothing, where a decimal conversion of our own would bring its tables of powers of ten.

#include <emscripten.h>

#include <cstring>

#include "pwa/json/number.h"

namespace pwa {

namespace {

// clang-format off
EM_JS(double, js_number, (const char* text, std::size_t length), {
  return Number(Module.pwaBridge.text(text, length));
});
// Number's own shortest form, which JSON reads: "1e+21", "0.1", "-5".
EM_JS(void, js_number_text, (double value, char* out, std::size_t size), {
  stringToUTF8(String(value), out, size);
});
// clang-format on

}  // namespace

double json_number_value(const char* text) {
  return js_number(text, std::strlen(text));
}

std::string json_number_text(double value) {
  char digits[32];
  js_number_text(value, digits, sizeof digits);
  return digits;
}

}  // namespace pwa
