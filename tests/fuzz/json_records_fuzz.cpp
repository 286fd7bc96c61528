// Comment lists, post lists and status answers: a list that decodes encodes record by record
// into a list that decodes to the same records. And the strict reader against RapidJSON's, which
// the server used before: it refuses what RapidJSON refuses, with the same text and offset, and
// reads what RapidJSON reads to the same value, unless a rule of its own refuses it: a NUL byte,
// raw or escaped, a byte order mark or a part of one, a repeated key, nesting past the limit.

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/json/records.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace orbelune::entity;

template <class Record, class Encode, class Decode>
void check_round_trip(std::string_view body, Encode encode, Decode decode) {
  auto records = decode(body);
  if (!records) {
    FUZZ_CHECK(!records.error().empty());
    return;
  }
  std::string list = "[";
  for (const Record& record : *records) {
    auto encoded = encode(record);
    if (!encoded) return;  // a time outside the years that can be written
    if (list.size() > 1) list += ',';
    list += *encoded;
  }
  list += ']';
  auto again = decode(list);
  FUZZ_CHECK(again);
  FUZZ_CHECK(*again == *records);
}

std::string_view key_of(const rapidjson::Value::Member& member) {
  return {member.name.GetString(), member.name.GetStringLength()};
}

int depth_of(const rapidjson::Value& value) {
  int deepest = 0;
  if (value.IsArray()) {
    for (const auto& element : value.GetArray()) deepest = std::max(deepest, depth_of(element));
  } else if (value.IsObject()) {
    for (const auto& member : value.GetObject()) {
      deepest = std::max(deepest, depth_of(member.value));
    }
  } else {
    return 0;
  }
  return deepest + 1;
}

bool has_repeated_key(const rapidjson::Value& value) {
  if (value.IsArray()) {
    return std::any_of(value.Begin(), value.End(), has_repeated_key);
  }
  if (!value.IsObject()) return false;
  std::set<std::string_view> keys;
  for (const auto& member : value.GetObject()) {
    if (!keys.insert(key_of(member)).second || has_repeated_key(member.value)) return true;
  }
  return false;
}

// A NUL in a string or a key, which the library reads from "\u0000".
bool holds_nul(const rapidjson::Value& value) {
  auto nul_in = [](const rapidjson::Value& text) {
    return std::string_view(text.GetString(), text.GetStringLength()).find('\0') !=
           std::string_view::npos;
  };
  if (value.IsString()) return nul_in(value);
  if (value.IsArray()) return std::any_of(value.Begin(), value.End(), holds_nul);
  if (!value.IsObject()) return false;
  return std::any_of(value.MemberBegin(), value.MemberEnd(), [&](const auto& member) {
    return nul_in(member.name) || holds_nul(member.value);
  });
}

// Numbers by kind only: the two round a long number's last bit each their own way.
bool same_value(const pwa::JsonValue& read, const rapidjson::Value& expected) {
  switch (expected.GetType()) {
    case rapidjson::kNullType:
      return read.is_null();
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return read.is_bool() && read.as_bool() == expected.GetBool();
    case rapidjson::kNumberType:
      return read.is_number();
    case rapidjson::kStringType:
      return read.is_string() &&
             read.as_string() == std::string_view(expected.GetString(), expected.GetStringLength());
    case rapidjson::kArrayType:
      if (!read.is_array() || read.elements().size() != expected.Size()) return false;
      for (rapidjson::SizeType i = 0; i < expected.Size(); ++i) {
        if (!same_value(read.elements()[i], expected[i])) return false;
      }
      return true;
    case rapidjson::kObjectType: {
      if (!read.is_object() || read.members().size() != expected.MemberCount()) return false;
      auto member = expected.MemberBegin();
      for (const pwa::JsonMember& got : read.members()) {
        if (got.key != key_of(*member) || !same_value(got.value, member->value)) return false;
        ++member;
      }
      return true;
    }
  }
  return false;
}

std::size_t offset_of(const std::string& error) {
  constexpr std::string_view prefix = "invalid JSON at offset ";
  if (!error.starts_with(prefix)) return std::string::npos;
  return std::stoul(error.substr(prefix.size()));
}

bool too_deep(const std::string& error) {
  return error.ends_with(": Arrays and objects nested deeper than 512 levels.");
}

// Refused at the escape itself, which the reader names by its backslash.
bool escaped_nul(std::string_view body, const std::string& error) {
  return error.ends_with(": a NUL character (\\u0000)") &&
         body.substr(offset_of(error), 6) == "\\u0000";
}

void check_same_verdict_as_the_library(std::string_view body,
                                       const pwa::Result<pwa::JsonValue>& read) {
  if (auto nul = body.find('\0'); nul != std::string_view::npos) {
    FUZZ_CHECK(!read &&
               read.error() == "invalid JSON at offset " + std::to_string(nul) + ": a NUL byte");
    return;
  }
  if (body.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(!read && read.error() == "invalid JSON at offset 0: a byte order mark");
    return;
  }
  // RapidJSON skips each of a byte order mark's three bytes at the start wherever the others
  // are, so it would read "\xEF[1]" as [1].
  if (!body.empty() && (body[0] == '\xEF' || body[0] == '\xBB' || body[0] == '\xBF')) {
    FUZZ_CHECK(!read && read.error() == "invalid JSON at offset 0: Invalid value.");
    return;
  }
  rapidjson::Document reference;
  reference.Parse(body.data(), body.size());
  if (!reference.HasParseError()) {
    if (read) {
      FUZZ_CHECK(same_value(*read, reference));
      FUZZ_CHECK(!has_repeated_key(reference));
      FUZZ_CHECK(depth_of(reference) <= pwa::json_max_depth);
      FUZZ_CHECK(!holds_nul(reference));
    } else if (too_deep(read.error())) {
      FUZZ_CHECK(depth_of(reference) > pwa::json_max_depth);
    } else if (escaped_nul(body, read.error())) {
      FUZZ_CHECK(holds_nul(reference));
    } else {
      FUZZ_CHECK(read.error().starts_with("invalid JSON: duplicate key "));
      FUZZ_CHECK(has_repeated_key(reference));
    }
    return;
  }
  FUZZ_CHECK(!read);
  if (body.empty()) return;
  // Nesting too deep or an escaped NUL stops the reader before the fault RapidJSON found
  // further on.
  if (too_deep(read.error()) || escaped_nul(body, read.error())) {
    FUZZ_CHECK(offset_of(read.error()) <= reference.GetErrorOffset());
    return;
  }
  FUZZ_CHECK(read.error() == "invalid JSON at offset " +
                                 std::to_string(reference.GetErrorOffset()) + ": " +
                                 rapidjson::GetParseError_En(reference.GetParseError()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  check_round_trip<Comment>(body, encode_comment, decode_comments);
  check_round_trip<BlogPost>(body, encode_blogpost, decode_blogposts);

  auto answer = pwa::parse_json(body);
  check_same_verdict_as_the_library(body, answer);
  if (answer) {
    // Whatever the reader takes, the writer writes as JSON the reader gives back the same.
    std::string written = pwa::to_json(*answer);
    auto again = pwa::parse_json(written);
    FUZZ_CHECK(again);
    FUZZ_CHECK(pwa::to_json(*again) == written);
  }
  if (answer && answer->is_object()) {
    bool online = false;
    pwa::read_member(*answer, "status", "status answer", online);
  }
  return 0;
}
