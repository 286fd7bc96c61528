#include "pwa/json.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "pwa/json_number.h"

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

Error invalid_at(std::size_t offset, std::string_view what) {
  return Error{"invalid JSON at offset " + std::to_string(offset) + ": " + std::string(what)};
}

std::string_view key_of(const rapidjson::Value::Member& member) {
  return {member.name.GetString(), member.name.GetStringLength()};
}

// RapidJSON keeps every member of an object, and lookups find the first of two with one name,
// so a second one would be read by nobody while a proxy or another reader might take it.
Result<bool> refuse_duplicate_keys(const rapidjson::Value& root) {
  std::vector<const rapidjson::Value*> pending{&root};
  // A set rather than a sorted list: the maps of the browser module already bring the tree's
  // code, a sort would bring its own.
  std::set<std::string_view> keys;
  while (!pending.empty()) {
    const rapidjson::Value* value = pending.back();
    pending.pop_back();
    if (value->IsArray()) {
      for (const auto& element : value->GetArray()) pending.push_back(&element);
    } else if (value->IsObject()) {
      keys.clear();
      for (const auto& member : value->GetObject()) {
        if (!keys.insert(key_of(member)).second) {
          return Error{"invalid JSON: duplicate key " + json_string(key_of(member))};
        }
        pending.push_back(&member.value);
      }
    }
  }
  return true;
}

// The value of `digits`, a run of decimal digits that the reader has checked, or nothing when it
// holds anything else or passes 64 bits. Written out because the library's from_chars brings
// tables of its own into the browser module.
std::optional<std::uint64_t> integer_value(std::string_view digits) {
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    auto units = static_cast<std::uint64_t>(digit - '0');
    if (value > (largest - units) / 10) return std::nullopt;
    value = value * 10 + units;
  }
  return value;
}

// Passes the reader's events on to the document, but a number arrives as its text and leaves
// as a number value: the reader's own conversion would bring its tables of powers of ten into
// the browser module, where nothing reads a number's value, only that it is one. The reader
// still checks a number's form and size as before, so the same texts fail with the same errors.
class NumbersFromText {
 public:
  explicit NumbersFromText(rapidjson::Document& document) : document_(document) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    std::string_view number(text, length);
    bool minus = number.starts_with('-');
    if (minus) number.remove_prefix(1);
    // Integers keep their exact value as the reader would give it, when they fit 64 bits.
    if (auto magnitude = integer_value(number)) {
      if (!minus) return document_.Uint64(*magnitude);
      if (*magnitude <= std::uint64_t{1} << 63) {
        return document_.Int64(static_cast<std::int64_t>(~*magnitude + 1));
      }
    }
    return document_.Double(json_number_value(text));
  }

  bool Null() { return document_.Null(); }
  bool Bool(bool value) { return document_.Bool(value); }
  bool String(const char* text, rapidjson::SizeType length, bool copy) {
    return document_.String(text, length, copy);
  }
  bool StartObject() { return document_.StartObject(); }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) {
    return document_.Key(text, length, copy);
  }
  bool EndObject(rapidjson::SizeType members) { return document_.EndObject(members); }
  bool StartArray() { return document_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return document_.EndArray(elements); }
  // The reader never calls these with numbers as text; they are here because it names them.
  bool Int(int value) { return document_.Int(value); }
  bool Uint(unsigned value) { return document_.Uint(value); }
  bool Int64(std::int64_t value) { return document_.Int64(value); }
  bool Uint64(std::uint64_t value) { return document_.Uint64(value); }
  bool Double(double value) { return document_.Double(value); }

 private:
  rapidjson::Document& document_;
};

// What Document::Populate runs to fill the document: the reader over `text`, keeping its result.
struct ReadWithNumbersAsText {
  std::string_view text;
  rapidjson::ParseResult result;

  bool operator()(rapidjson::Document& document) {
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
    NumbersFromText handler(document);
    result = rapidjson::Reader().Parse<rapidjson::kParseNumbersAsStringsFlag>(input, handler);
    return !result.IsError();
  }
};

}  // namespace

Result<rapidjson::Document> parse_json(std::string_view text) {
  // The parser takes a NUL for the end of its input and would ignore whatever follows, and JSON
  // allows the byte nowhere, not even inside strings.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return invalid_at(nul, "a NUL byte");
  }
  // JSON text exchanged between systems carries no byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) return invalid_at(0, "a byte order mark");
  rapidjson::Document document;
  ReadWithNumbersAsText read{text, {}};
  document.Populate(read);
  if (read.result.IsError()) {
    if (text.empty()) return Error{"unexpected end of JSON input"};
    return invalid_at(read.result.Offset(), rapidjson::GetParseError_En(read.result.Code()));
  }
  if (auto unique = refuse_duplicate_keys(document); !unique) return Error{unique.error()};
  return document;
}

const char* json_type_name(const rapidjson::Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType:
      return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return "bool";
    case rapidjson::kObjectType:
      return "object";
    case rapidjson::kArrayType:
      return "array";
    case rapidjson::kStringType:
      return "string";
    case rapidjson::kNumberType:
      return "number";
  }
  return "value";
}

namespace {

Error wrong_type(const rapidjson::Value& value, const char* key, const char* record,
                 const char* wanted) {
  return Error{std::string("json: cannot unmarshal ") + json_type_name(value) + " into field " +
               record + "." + key + " of type " + wanted};
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd() || found->value.IsNull()) return nullptr;
  return &found->value;
}

}  // namespace

Result<bool> read_member(const rapidjson::Value& object, const char* key, const char* record,
                         std::string& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->IsString()) return wrong_type(*value, key, record, "string");
  out.assign(value->GetString(), value->GetStringLength());
  return true;
}

Result<bool> read_member(const rapidjson::Value& object, const char* key, const char* record,
                         bool& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->IsBool()) return wrong_type(*value, key, record, "bool");
  out = value->GetBool();
  return true;
}

Result<bool> read_member(const rapidjson::Value& object, const char* key, const char* record,
                         Timestamp& out) {
  const auto* value = member(object, key);
  if (!value) return true;
  if (!value->IsString()) return wrong_type(*value, key, record, "timestamp");
  auto time = parse_rfc3339(std::string_view(value->GetString(), value->GetStringLength()));
  if (!time) return Error{time.error()};
  out = *time;
  return true;
}

}  // namespace pwa
