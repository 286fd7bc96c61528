#include "pwa/storage.h"

#include "pwa/base/base64.h"
#include "pwa/json/records.h"
#include "pwa/json/string.h"

namespace pwa {

namespace {

Error not_json(const std::string& key) {
  return Error{"local storage value of \"" + key + "\" is not JSON"};
}

}  // namespace

Result<std::optional<JsonValue>> read_local(Services& services, const std::string& key) {
  auto stored = services.local_storage_get(key);
  if (!stored) return Error{stored.error()};
  if (!*stored) return std::optional<JsonValue>();
  auto parsed = parse_json(**stored);
  if (!parsed) return not_json(key);
  return std::optional<JsonValue>(std::move(*parsed));
}

Result<bool> write_local(Services& services, const std::string& key, const JsonValue& value) {
  return services.local_storage_set(key, to_json(value));
}

Result<bool> read_local_bytes(Services& services, const std::string& key,
                              std::optional<std::string>& bytes) {
  auto stored = services.local_storage_get(key);
  if (!stored) return Error{stored.error()};
  if (!*stored) return true;
  auto parsed = parse_json(**stored);
  if (!parsed) return not_json(key);
  const JsonValue& json = *parsed;
  if (json.is_null()) {
    bytes.reset();
    return true;
  }
  if (!json.is_string()) {
    return Error{"local storage value of \"" + key + "\" is not a byte string"};
  }
  auto decoded = base64_decode(json.as_string());
  if (!decoded) return Error{decoded.error()};
  bytes = std::move(*decoded);
  return true;
}

Result<bool> write_local_bytes(Services& services, const std::string& key, std::string_view bytes) {
  return services.local_storage_set(key, json_string(base64_encode(bytes)));
}

}  // namespace pwa
