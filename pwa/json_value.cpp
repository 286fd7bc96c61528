#include "pwa/json_value.h"

#include <utility>

#include "pwa/json_number.h"

namespace pwa {

// Out of line, where JsonMember is complete: making a value may destroy its members.
JsonValue::JsonValue(JsonType type) : type_(type) {}

JsonValue JsonValue::make_bool(bool value) {
  JsonValue made(JsonType::boolean);
  made.bool_ = value;
  return made;
}

JsonValue JsonValue::make_number(std::string text) {
  JsonValue made(JsonType::number);
  made.text_ = std::move(text);
  return made;
}

JsonValue JsonValue::make_string(std::string text) {
  JsonValue made(JsonType::string);
  made.text_ = std::move(text);
  return made;
}

JsonValue JsonValue::make_array() {
  return JsonValue(JsonType::array);
}

JsonValue JsonValue::make_object() {
  return JsonValue(JsonType::object);
}

double JsonValue::as_number() const {
  return is_number() ? json_number_value(text_.c_str()) : 0;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  for (const JsonMember& member : members_) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

const char* json_type_name(const JsonValue& value) {
  switch (value.type()) {
    case JsonType::null:
      return "null";
    case JsonType::boolean:
      return "bool";
    case JsonType::number:
      return "number";
    case JsonType::string:
      return "string";
    case JsonType::array:
      return "array";
    case JsonType::object:
      return "object";
  }
  return "value";
}

}  // namespace pwa
