// The strict JSON reader, checked against RapidJSON's reader, which the server used before and
// whose verdicts, error texts and offsets its clients have seen: every text here is read by both
// and must be accepted or refused alike, to the same value or the same error. Then the rules of
// our own on top: NUL bytes, byte order marks, repeated keys and the nesting limit.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <string>
#include <vector>

#include "pwa/json/records.h"

namespace {

using pwa::JsonValue;

void expect_same_value(const JsonValue& read, const rapidjson::Value& expected,
                       const std::string& text) {
  switch (expected.GetType()) {
    case rapidjson::kNullType:
      EXPECT_TRUE(read.is_null()) << text;
      return;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      ASSERT_TRUE(read.is_bool()) << text;
      EXPECT_EQ(read.as_bool(), expected.GetBool()) << text;
      return;
    case rapidjson::kStringType:
      ASSERT_TRUE(read.is_string()) << text;
      EXPECT_EQ(read.as_string(),
                std::string_view(expected.GetString(), expected.GetStringLength()))
          << text;
      return;
    case rapidjson::kNumberType: {
      ASSERT_TRUE(read.is_number()) << text;
      double want = expected.GetDouble();
      double got = read.as_number();
      // "-0" was the library's integer 0; as a double it is the negative zero.
      if (expected.IsDouble()) {
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << text;
      }
      if (std::isinf(want) || std::isinf(got)) {
        EXPECT_EQ(got, want) << text;
      } else {
        // The library rounds the last bit its own way; ours is the correctly rounded one.
        EXPECT_NEAR(got, want, std::abs(want) * 1e-15) << text;
      }
      return;
    }
    case rapidjson::kArrayType: {
      ASSERT_TRUE(read.is_array()) << text;
      ASSERT_EQ(read.elements().size(), expected.Size()) << text;
      for (rapidjson::SizeType i = 0; i < expected.Size(); ++i) {
        expect_same_value(read.elements()[i], expected[i], text);
      }
      return;
    }
    case rapidjson::kObjectType: {
      ASSERT_TRUE(read.is_object()) << text;
      ASSERT_EQ(read.members().size(), expected.MemberCount()) << text;
      auto member = expected.MemberBegin();
      for (const pwa::JsonMember& got : read.members()) {
        EXPECT_EQ(got.key, std::string(member->name.GetString(), member->name.GetStringLength()))
            << text;
        expect_same_value(got.value, member->value, text);
        ++member;
      }
      return;
    }
  }
}

// Reads `text` with both readers: the same error as parse_json words it, or the same value.
void expect_read_as_the_library_reads(const std::string& text) {
  rapidjson::Document expected;
  expected.Parse(text.data(), text.size());
  auto read = pwa::parse_json(text);
  if (expected.HasParseError()) {
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), "invalid JSON at offset " + std::to_string(expected.GetErrorOffset()) +
                                ": " + rapidjson::GetParseError_En(expected.GetParseError()))
        << text;
    return;
  }
  ASSERT_TRUE(read) << text << ": " << read.error();
  expect_same_value(*read, expected, text);
}

TEST(JsonReader, ReadsAndRefusesEveryTextAsTheLibraryDoes) {
  const std::string texts[] = {
      // literals and their near misses
      "null", "true", "false", "nul", "nulll", "nULL", "True", "t", "fals", "falsey", "truex", "n",
      "undefined",
      // structure
      "[]", "{}", "[[]]", "[1,2,3]", R"({"a":1,"b":[true,null],"c":{"d":"e"}})", "[", "]", "{", "}",
      "[1", "[1,", "[1,]", "[,1]", "[1 2]", "[1;2]", "[]]", "[][]", "{}}", R"({"a"})", R"({"a" 1})",
      R"({"a":})", R"({"a":1,})", R"({"a":1 "b":2})", R"({"a":1]})", "{1:2}", "{a:1}", "{'a':1}",
      R"({"a":1}x)", ",", ":", "[:]", R"([{"a":[{"b":[1,{]}]}])",
      // whitespace: only these four count, before, between and after
      " \t\r\n[ 1 , \"x\" , { \"k\" : null } ] \t\r\n", "\f1", "1\f", "\v[]", "[\v]", "\xC2\xA0[]",
      "   ", "\n",
      // strings and escapes
      R"("")", R"("abc")", R"("\"\\\/\b\f\n\r\t")", R"("\a")", R"("\x41")", R"("\')", R"("\)",
      R"("\u0041\u00e9\u00E9\u20AC")", R"("\u0001")", R"("\u001f")", R"("\u12")", R"("\u12G4")",
      R"("\u")", R"("\U0041")", "\"tab\there\"", "\"line\nbreak\"", "\"\x1f\"", "\"\x7f\"",
      "\"unterminated", "\"", R"(["a","b)", R"({"a\u0062":1})",
      // surrogates: a pair, a lone high one however it ends, a lone low one
      R"("\uD83D\uDE00")", R"("\ud83d\ude00")", R"("\uD800\uDC00\uDBFF\uDFFF")", R"("\uD800")",
      R"("\uD800x")", R"("\uD800\n")", R"("\uD800\u0041")", R"("\uD800\uD800")",
      R"("\uD800\uDG00")", R"("\uD800\u")", R"("\uDC00")", R"("\uDFFF\uD800")",
      // bytes that are not UTF-8 go through as they are, as the library lets them
      "\"\xFF\"", "\"\xC3\"", "\"\xC3(\"", "\"\xC0\x80\"", "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"", "\"\x80\"", "\"\xE2\x82\"",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xFF", "[\xC3\xA9]",
      // numbers at the places where the library changes how it counts
      "0.0000000001e310", "0.0e309", "0e309", "-0e309", "0e308", "1.00000000000000000000e309",
      "1.0000000000000000e324", "1.2345678901234567890e325", "1.2345678901234567890e326", "10e308",
      "1" + std::string(300, '0') + "e10", "123456789012345678901234567890.5e290",
      "123456789012345678901234567890.5e300", "17976931348623157" + std::string(292, '0'),
      "17976931348623158" + std::string(292, '0'), "1" + std::string(308, '0'),
      "2" + std::string(308, '0'), std::string(309, '9'), "-" + std::string(309, '9'),
      "9007199254740993.5e300", "0." + std::string(400, '0') + "1e400", "1e-99999999999999999999",
      "1e99999999999999999999", "1E+0", "-0E-0"};
  for (const std::string& text : texts) expect_read_as_the_library_reads(text);
}

TEST(JsonReader, ReadsAndRefusesNumbersOfEveryFormAsTheLibraryDoes) {
  const std::string numbers[] = {
      // integers at each edge of the types the library would give them
      "0", "-0", "7", "-7", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
      "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616",
      "123456789012345678901234567890", "-123456789012345678901234567890",
      // fractions and exponents
      "0.0", "-0.0", "0.1", "1.5", "-2.25", "3.141592653589793", "1e10", "1E10", "1e+2", "1e-2",
      "-1E-2", "2.5e3", "0e0", "100e-2", "1.7976931348623157e308", "1.5e308", "1e308",
      "2.2250738585072014e-308", "4.9e-324", "1e-400", "-1e-400", "0.00000000000000000000000000001",
      "12345678901234567890.5",
      // refused: too large, or not a number at all
      "1e309", "1e400", "17976931348623157" + std::string(300, '0'), "01", "-01", "1.", ".5", "-",
      "+1", "1e", "1e+", "1e-", "0x10", "--1", "1.e5", "Infinity", "NaN", "-Infinity", "1 2", "1,",
      "1.5.5", "1e5e5", "-a", "1.a", "1ea"};
  for (const std::string& number : numbers) {
    for (const std::string& text : {number, "[" + number + "]", R"({"n":)" + number + "}",
                                    R"({"a":[true,{"b":)" + number + R"(,"c":"x"}]})"}) {
      expect_read_as_the_library_reads(text);
    }
  }
}

TEST(JsonReader, KeepsANumbersTextAndAStringsBytes) {
  auto read = pwa::parse_json(
      R"([-0.0e+00, 18446744073709551616123, "\u00e9\uD83D\uDE00\u0001x", "\uDC00", "a\/b"])");
  ASSERT_TRUE(read) << read.error();
  const auto& elements = read->elements();
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[0].number_text(), "-0.0e+00");
  EXPECT_TRUE(std::signbit(elements[0].as_number()));
  EXPECT_EQ(elements[1].number_text(), "18446744073709551616123");
  EXPECT_EQ(elements[2].as_string(), "\xC3\xA9\xF0\x9F\x98\x80\x01x");
  EXPECT_EQ(elements[3].as_string(), "\xED\xB0\x80");
  EXPECT_EQ(elements[4].as_string(), "a/b");
  // Other types' accessors give empty values rather than another type's content.
  EXPECT_EQ(elements[0].as_string(), "");
  EXPECT_EQ(elements[2].number_text(), "");
  EXPECT_EQ(read->find("a"), nullptr);
}

TEST(JsonReader, RefusesWhatTheLibraryWouldHaveLetThrough) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {std::string("[1,") + '\0' + "2]", "invalid JSON at offset 3: a NUL byte"},
      {std::string("\"a") + '\0' + "\"", "invalid JSON at offset 2: a NUL byte"},
      // Escaped, the library reads it into the string.
      {R"("\u0000")", R"(invalid JSON at offset 1: a NUL character (\u0000))"},
      {R"({"name":"Ada\u0000admin"})", R"(invalid JSON at offset 12: a NUL character (\u0000))"},
      {R"({"a":1,"a\u0000":2})", R"(invalid JSON at offset 9: a NUL character (\u0000))"},
      {"\xEF\xBB\xBF"
       "1",
       "invalid JSON at offset 0: a byte order mark"},
      // The library skips any of the mark's bytes at the start, each on its own.
      {"\xEF[1]", "invalid JSON at offset 0: Invalid value."},
      {"\xBB\xBF"
       "1",
       "invalid JSON at offset 0: Invalid value."},
      {"\xEF\xBF\"x\"", "invalid JSON at offset 0: Invalid value."},
      {R"({"a":1,"a":2})", R"(invalid JSON: duplicate key "a")"},
      {R"([{"b":{"a":1.5,"a":1e2}}])", R"(invalid JSON: duplicate key "a")"},
      // The same key however it is escaped.
      {R"({"a":1,"\u0061":2})", R"(invalid JSON: duplicate key "a")"},
      {R"({"\u00e9":1,"é":2})", R"(invalid JSON: duplicate key "é")"},
      // Of several, the one the server always named: the outer object's before the inner's,
      // the later sibling's before the earlier's.
      {R"({"x":{"a":1,"a":2},"x":3})", R"(invalid JSON: duplicate key "x")"},
      {R"([{"a":1,"a":1},{"b":1,"b":1}])", R"(invalid JSON: duplicate key "b")"},
      // A fault of form comes first, wherever it is.
      {R"({"a":1,"a":2,})", "invalid JSON at offset 13: Missing a name for object member."},
  };
  for (const auto& c : cases) {
    auto read = pwa::parse_json(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
  for (const char* distinct : {R"({"a":1,"A":2,"a ":3,"":4})", R"([{"a":1},{"a":2}])"}) {
    EXPECT_TRUE(pwa::parse_json(distinct)) << distinct;
  }
}

// Reader and value recurse once per level: the limit, not the stack, ends a deep text.
TEST(JsonReader, NestsArraysAndObjectsToTheLimitAndRefusesDeeper) {
  constexpr int limit = pwa::json_max_depth;
  struct Shape {
    std::string open, close;
    int levels;  // a repetition's
  };
  for (const Shape& shape :
       {Shape{"[", "]", 1}, Shape{R"({"k":)", "}", 1}, Shape{R"([{"k":)", "}]", 2}}) {
    auto nested = [&](int repeats) {
      std::string text;
      for (int i = 0; i < repeats; ++i) text += shape.open;
      text += '0';
      for (int i = 0; i < repeats; ++i) text += shape.close;
      return text;
    };
    const int repeats = limit / shape.levels;
    auto deepest = pwa::parse_json(nested(repeats));
    ASSERT_TRUE(deepest) << shape.open << deepest.error();
    const JsonValue* inner = &*deepest;
    int levels = 0;
    while (inner->is_array() || inner->is_object()) {
      inner = inner->is_array() ? &inner->elements().at(0) : &inner->members().at(0).value;
      ++levels;
    }
    EXPECT_EQ(levels, limit) << shape.open;
    EXPECT_EQ(inner->number_text(), "0");

    auto refused = pwa::parse_json(nested(repeats + 1));
    ASSERT_FALSE(refused) << shape.open;
    EXPECT_EQ(refused.error(), "invalid JSON at offset " +
                                   std::to_string(repeats * shape.open.size()) +
                                   ": Arrays and objects nested deeper than 512 levels.")
        << shape.open;
  }
  auto million = pwa::parse_json(std::string(1'000'000, '['));
  ASSERT_FALSE(million);
  EXPECT_EQ(million.error(),
            "invalid JSON at offset 512: Arrays and objects nested deeper than 512 levels.");
}

}  // namespace

namespace {

TEST(JsonWriter, WritesEveryTypeAndReadsBackTheSame) {
  pwa::JsonValue item;
  item.set("id", pwa::JsonValue::make_integer(-9007199254740993))
      .set("title", pwa::JsonValue::make_string("milk </script> & \"eggs\""))
      .set("done", pwa::JsonValue::make_bool(true))
      .set("weight", pwa::JsonValue::make_number(0.1))
      .set("tags", pwa::JsonValue().push(pwa::JsonValue()).push(pwa::JsonValue::make_number(1e21)))
      .set("done", pwa::JsonValue::make_bool(false));  // in place, not twice
  std::string json = pwa::to_json(pwa::JsonValue::make_array().push(item));
  EXPECT_EQ(json, R"([{"id":-9007199254740993,"title":"milk \u003c/script\u003e \u0026 \"eggs\"",)"
                  R"("done":false,"weight":0.1,"tags":[null,1e+21]}])");
  auto read = pwa::parse_json(json);
  ASSERT_TRUE(read);
  EXPECT_EQ(pwa::to_json(*read), json) << "the reader gives back what the writer wrote";
}

TEST(JsonWriter, NumbersJsonCannotWriteBecomeNull) {
  for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_EQ(pwa::to_json(pwa::JsonValue::make_number(value)), "null");
  }
}

}  // namespace
