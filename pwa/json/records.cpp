#include "pwa/json/records.h"

namespace pwa {

void JsonObjectWriter::key(std::string_view name) {
  bool spaced = spacing_ == JsonSpacing::spaced;
  if (!first_) out_ += spaced ? ", " : ",";
  first_ = false;
  append_json_string(out_, name);
  out_ += spaced ? ": " : ":";
}

void JsonObjectWriter::string(std::string_view name, std::string_view value) {
  key(name);
  append_json_string(out_, value);
}

void JsonObjectWriter::boolean(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
}

Result<bool> JsonObjectWriter::time(std::string_view name, const Timestamp& value) {
  auto text = format_rfc3339(value);
  if (!text) return Error{"json: cannot write time: " + text.error()};
  key(name);
  append_json_string(out_, *text);
  return true;
}

void JsonObjectWriter::raw(std::string_view name, std::string_view json) {
  key(name);
  out_ += json;
}

namespace {

Error wrong_type(const JsonValue& value, const char* key, const char* record, const char* wanted) {
  return Error{std::string("json: cannot unmarshal ") + json_type_name(value) + " into field " +
               record + "." + key + " of type " + wanted};
}

const JsonValue* member(const JsonValue& object, const char* key) {
  const JsonValue* found = object.find(key);
  if (!found || found->is_null()) return nullptr;
  return found;
}

}  // namespace

Result<bool> read_member(const JsonValue& object, const char* key, const char* record,
                         std::string& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->is_string()) return wrong_type(*value, key, record, "string");
  out = value->as_string();
  return true;
}

Result<bool> read_member(const JsonValue& object, const char* key, const char* record, bool& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->is_bool()) return wrong_type(*value, key, record, "bool");
  out = value->as_bool();
  return true;
}

Result<bool> read_member(const JsonValue& object, const char* key, const char* record,
                         Timestamp& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->is_string()) return wrong_type(*value, key, record, "timestamp");
  auto time = parse_rfc3339(value->as_string());
  if (!time) return Error{time.error()};
  out = *time;
  return true;
}

}  // namespace pwa
