// Strict JSON reading: numbers, read from their text, are accepted, refused and typed exactly as
// the library's own conversion does it, which is the reference each case is checked against.

#include "pwa/json.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <string>

namespace {

// What the library's own reader makes of `text`: its error text as parse_json words it, or the
// value.
struct Reference {
  rapidjson::Document document;
  std::string error;
};

Reference reference_reading(const std::string& text) {
  Reference reference;
  reference.document.Parse(text.data(), text.size());
  if (reference.document.HasParseError()) {
    reference.error = "invalid JSON at offset " +
                      std::to_string(reference.document.GetErrorOffset()) + ": " +
                      rapidjson::GetParseError_En(reference.document.GetParseError());
  }
  return reference;
}

void expect_same_number(const rapidjson::Value& read, const rapidjson::Value& expected,
                        const std::string& text) {
  ASSERT_TRUE(read.IsNumber()) << text;
  EXPECT_EQ(read.IsInt(), expected.IsInt()) << text;
  EXPECT_EQ(read.IsUint(), expected.IsUint()) << text;
  EXPECT_EQ(read.IsInt64(), expected.IsInt64()) << text;
  EXPECT_EQ(read.IsUint64(), expected.IsUint64()) << text;
  EXPECT_EQ(read.IsDouble(), expected.IsDouble()) << text;
  if (expected.IsInt64()) {
    EXPECT_EQ(read.GetInt64(), expected.GetInt64()) << text;
  }
  if (expected.IsUint64()) {
    EXPECT_EQ(read.GetUint64(), expected.GetUint64()) << text;
  }
  double want = expected.GetDouble();
  double got = read.GetDouble();
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << text;
  if (std::isinf(want)) {
    EXPECT_EQ(got, want) << text;
  } else {
    // The library rounds the last bit its own way; the server's reading is the correctly
    // rounded one.
    EXPECT_NEAR(got, want, std::abs(want) * 1e-15) << text;
  }
}

TEST(JsonNumbers, EveryFormIsAcceptedRefusedAndTypedAsTheLibraryDoesIt) {
  const std::string numbers[] = {
      // integers at each edge of the types a value can have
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
      "1.5.5", "1e5e5"};
  for (const std::string& number : numbers) {
    for (const std::string& text : {number, "[" + number + "]", R"({"n":)" + number + "}",
                                    R"({"a":[true,{"b":)" + number + R"(,"c":"x"}]})"}) {
      Reference expected = reference_reading(text);
      auto read = pwa::parse_json(text);
      if (!expected.error.empty()) {
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), expected.error) << text;
        continue;
      }
      ASSERT_TRUE(read) << text << ": " << read.error();
      const rapidjson::Value* got = &*read;
      const rapidjson::Value* want = &expected.document;
      if (want->IsArray()) {
        got = &(*got)[0];
        want = &(*want)[0];
      } else if (want->IsObject() && want->HasMember("n")) {
        got = &(*got)["n"];
        want = &(*want)["n"];
      } else if (want->IsObject()) {
        got = &(*got)["a"][1]["b"];
        want = &(*want)["a"][1]["b"];
        EXPECT_STREQ((*read)["a"][1]["c"].GetString(), "x") << text;
      }
      expect_same_number(*got, *want, text);
    }
  }
}

TEST(JsonNumbers, TheStrictRulesStillHoldAroundNumbers) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {std::string("[1,") + '\0' + "2]", "invalid JSON at offset 3: a NUL byte"},
      {"\xEF\xBB\xBF"
       "1",
       "invalid JSON at offset 0: a byte order mark"},
      {R"({"a":1,"a":2})", R"(invalid JSON: duplicate key "a")"},
      {R"([{"b":{"a":1.5,"a":1e2}}])", R"(invalid JSON: duplicate key "a")"},
  };
  for (const auto& c : cases) {
    auto read = pwa::parse_json(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
