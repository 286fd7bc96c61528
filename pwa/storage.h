#pragma once

// Typed access to local storage, which keeps every value as its JSON encoding: any JSON value
// (numbers, booleans, texts, arrays, records), and byte strings, kept as a JSON string of their
// standard Base64 form (with padding).

#include <optional>
#include <string>
#include <string_view>

#include "pwa/base/result.h"
#include "pwa/context.h"
#include "pwa/json/value.h"

namespace pwa {

// Reads the byte string stored under `key` into `bytes`. An absent key leaves `bytes` as it was;
// a stored JSON null makes it absent. Fails when the stored text is not a JSON string of Base64.
Result<bool> read_local_bytes(Services& services, const std::string& key,
                              std::optional<std::string>& bytes);
Result<bool> write_local_bytes(Services& services, const std::string& key, std::string_view bytes);

// The JSON value stored under `key`; nothing for an absent key. Fails when the stored text is
// not JSON.
Result<std::optional<JsonValue>> read_local(Services& services, const std::string& key);
Result<bool> write_local(Services& services, const std::string& key, const JsonValue& value);

}  // namespace pwa
