#pragma once

// The strict JSON reader. It refuses what RapidJSON's reader refuses, with the same English
// texts and byte offsets (the server used it before and its clients see those texts), and more:
// a NUL byte, raw or escaped as \u0000 (which RapidJSON reads into its string), a byte order
// mark, a key that repeats within one object, and arrays and objects nested deeper than
// json_max_depth. Where RapidJSON skipped a stray byte of a byte order mark at the start
// ("\xEF[1]" was [1]), this reader finds no value there.

#include <string_view>

#include "pwa/base/result.h"
#include "pwa/json/value.h"

namespace pwa {

// Deeper than any record the site exchanges by far, and shallow enough that the reader and the
// value's destructor, which both recurse once per level, stay far inside the browser module's
// stack (5 MB) and a server thread's.
inline constexpr int json_max_depth = 512;

Result<JsonValue> parse_json(std::string_view text);

}  // namespace pwa
