#pragma once

// JSON for records and the shell's files: an object writer whose strings escape "<", ">" and
// "&", and strict reading helpers where a member of the wrong type fails the whole value.

#include <string>
#include <string_view>

#include "pwa/base/result.h"
#include "pwa/base/time.h"
#include "pwa/json/reader.h"
#include "pwa/json/string.h"
#include "pwa/json/value.h"

namespace pwa {

// compact: {"a":"x","b":true}, as data travels; spaced: {"a": "x", "b": true}, for a script that
// people read.
enum class JsonSpacing { compact, spaced };

// Writes one object member after another.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out, JsonSpacing spacing = JsonSpacing::compact)
      : out_(out), spacing_(spacing) {
    out_ += '{';
  }
  void string(std::string_view key, std::string_view value);
  void boolean(std::string_view key, bool value);
  // Fails, and writes nothing more, for a time that has no RFC 3339 form.
  Result<bool> time(std::string_view key, const Timestamp& value);
  // `json` as it stands: an array or object written beforehand.
  void raw(std::string_view key, std::string_view json);
  void close() { out_ += '}'; }

 private:
  void key(std::string_view name);

  std::string& out_;
  JsonSpacing spacing_;
  bool first_ = true;
};

// Each reads `object[key]` into `out`: a missing member or null leaves `out` as it was; a
// member of another type fails, naming `record` and the key.
Result<bool> read_member(const JsonValue& object, const char* key, const char* record,
                         std::string& out);
Result<bool> read_member(const JsonValue& object, const char* key, const char* record, bool& out);
Result<bool> read_member(const JsonValue& object, const char* key, const char* record,
                         Timestamp& out);

}  // namespace pwa
