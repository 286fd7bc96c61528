#pragma once

// A JSON number's value from its text. A JSON value keeps a number as the text it was written
// as, so that the browser module carries no decimal conversion of its own: there the browser's
// own Number() converts it, on the server the C library does.

#include <string>

namespace pwa {

// `text` is a number as JSON writes it (already checked), ended by a NUL. Too large a
// magnitude gives an infinity and too small a one zero, as IEEE rounding does.
double json_number_value(const char* text);

// The shortest text that reads back as `value`, which is finite.
std::string json_number_text(double value);

}  // namespace pwa
