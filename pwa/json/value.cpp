#include "pwa/json/value.h"

#include <cassert>
#include <charconv>
#include <utility>

#include "pwa/json/number.h"
#include "pwa/json/string.h"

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

JsonValue JsonValue::make_number(double value) {
  // NaN is the one value unequal to itself.
  if (value != value || value - value != 0) return JsonValue();
  return make_number(json_number_text(value));
}

JsonValue JsonValue::make_integer(std::int64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return make_number(std::string(digits, end));
}

JsonValue& JsonValue::push(JsonValue element) {
  if (is_null()) type_ = JsonType::array;
  assert(is_array() && "push() appends to an array");
  elements_.push_back(std::move(element));
  return *this;
}

JsonValue& JsonValue::set(std::string key, JsonValue value) {
  if (is_null()) type_ = JsonType::object;
  assert(is_object() && "set() puts a member into an object");
  for (JsonMember& member : members_) {
    if (member.key == key) {
      member.value = std::move(value);
      return *this;
    }
  }
  members_.push_back({std::move(key), std::move(value)});
  return *this;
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

void write_json(std::string& out, const JsonValue& value) {
  switch (value.type()) {
    case JsonType::null:
      out += "null";
      break;
    case JsonType::boolean:
      out += value.as_bool() ? "true" : "false";
      break;
    case JsonType::number:
      out += value.number_text();
      break;
    case JsonType::string:
      append_json_string(out, value.as_string());
      break;
    case JsonType::array: {
      out += '[';
      bool first = true;
      for (const JsonValue& element : value.elements()) {
        if (!std::exchange(first, false)) out += ',';
        write_json(out, element);
      }
      out += ']';
      break;
    }
    case JsonType::object: {
      out += '{';
      bool first = true;
      for (const JsonMember& member : value.members()) {
        if (!std::exchange(first, false)) out += ',';
        append_json_string(out, member.key);
        out += ':';
        write_json(out, member.value);
      }
      out += '}';
      break;
    }
  }
}

std::string to_json(const JsonValue& value) {
  std::string out;
  write_json(out, value);
  return out;
}

}  // namespace pwa
