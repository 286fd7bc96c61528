#pragma once

// One JSON value as the reader makes it: null, a boolean, a number, a string, an array, or an
// object whose members keep the order they were written in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pwa {

enum class JsonType { null, boolean, number, string, array, object };

struct JsonMember;

class JsonValue {
 public:
  // null
  JsonValue() = default;
  static JsonValue make_bool(bool value);
  // `text` is a number as JSON writes it, already checked.
  static JsonValue make_number(std::string text);
  // A number of the program; not a number and the infinities, which JSON cannot write, give
  // null.
  static JsonValue make_number(double value);
  static JsonValue make_integer(std::int64_t value);
  static JsonValue make_string(std::string text);
  static JsonValue make_array();
  static JsonValue make_object();

  JsonType type() const { return type_; }
  bool is_null() const { return type_ == JsonType::null; }
  bool is_bool() const { return type_ == JsonType::boolean; }
  bool is_number() const { return type_ == JsonType::number; }
  bool is_string() const { return type_ == JsonType::string; }
  bool is_array() const { return type_ == JsonType::array; }
  bool is_object() const { return type_ == JsonType::object; }

  // Each gives the empty value (false, "", no elements) for a value of another type.
  bool as_bool() const { return bool_; }
  std::string_view as_string() const { return is_string() ? text_ : std::string_view(); }
  // The number as it was written: its exact digits, whatever a double makes of them.
  std::string_view number_text() const { return is_number() ? text_ : std::string_view(); }
  // The nearest double; too large a magnitude gives an infinity.
  double as_number() const;
  const std::vector<JsonValue>& elements() const { return elements_; }
  std::vector<JsonValue>& elements() { return elements_; }
  const std::vector<JsonMember>& members() const { return members_; }
  std::vector<JsonMember>& members() { return members_; }

  // The member named `key` of an object, or nullptr.
  const JsonValue* find(std::string_view key) const;

  // Building: each returns the value, so calls chain. `push` appends to an array; `set` puts a
  // member into an object, in place of one with the same key. A null becomes the array or
  // object; any other type is a mistake of the caller.
  JsonValue& push(JsonValue element);
  JsonValue& set(std::string key, JsonValue value);

 private:
  explicit JsonValue(JsonType type);

  JsonType type_ = JsonType::null;
  bool bool_ = false;
  // A string's bytes or a number's text.
  std::string text_;
  std::vector<JsonValue> elements_;
  std::vector<JsonMember> members_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// The JSON type's name as error texts give it ("number", "object", ...).
const char* json_type_name(const JsonValue& value);

// `value` as compact JSON, its strings escaped as json_string does, members in their order.
void write_json(std::string& out, const JsonValue& value);
std::string to_json(const JsonValue& value);

}  // namespace pwa
