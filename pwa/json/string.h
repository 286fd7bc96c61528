#pragma once

// JSON strings written the way browsers can embed them anywhere: besides the escapes JSON
// requires, "<", ">" and "&" become \u003c, \u003e and \u0026, and the two line separators that
// end a line in JavaScript become \u2028 and \u2029.

#include <string>
#include <string_view>

namespace pwa {

void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

}  // namespace pwa
