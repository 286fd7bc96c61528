// The shared records on the wire: JSON encoding and decoding, and the two time forms.

#include <gtest/gtest.h>

#include <limits>

#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/base/time.h"

namespace {

using namespace orbelune::entity;

using pwa::Timestamp;

// The parse result is dereferenced unchecked, so pass only text known to be valid RFC 3339. The
// malformed forms below go to parse_rfc3339 directly.
Timestamp at(std::string_view rfc3339) {
  return *pwa::parse_rfc3339(rfc3339);
}

// Each Comment is filled by position: id, name, website, email, message, time. An empty id,
// website or email drops its key, but a zero time is still written, as year 1. Fractions lose
// their trailing zeros, so .000000100 comes out as .0000001, and the +02:00 offset is kept rather
// than converted to UTC.
TEST(CommentJson, KeysInOrderEmptyOnesLeftOutAndMarkupEscaped) {
  struct Case {
    Comment comment;
    std::string json;
  } cases[] = {
      {{"", "Ann", "", "", "hi", {}},
       R"({"name":"Ann","message":"hi","time":"0001-01-01T00:00:00Z"})"},
      {{"7", "<b>&", "https://a.example", "a@b.example", "x>y", at("2024-02-29T23:59:01.5+02:00")},
       R"({"id":"7","name":"\u003cb\u003e\u0026","website":"https://a.example",)"
       R"("email":"a@b.example","message":"x\u003ey","time":"2024-02-29T23:59:01.5+02:00"})"},
      {{"", "quote\"", "", "", "line\nbreak", at("2020-01-01T00:00:00.000000100Z")},
       R"({"name":"quote\"","message":"line\nbreak","time":"2020-01-01T00:00:00.0000001Z"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(*encode_comment(c.comment), c.json);
}

// The year is judged in the timestamp's own offset. The -01:00 time below is already 00:59:59 of
// year 10000 in UTC, yet it can be written because its text shows 9999. Year 0000 is accepted too.
TEST(CommentJson, YearsOutsideZeroTo9999CannotBeWritten) {
  Comment comment;
  comment.PostDate.unix_seconds = 253402300800;  // 10000-01-01T00:00:00Z
  EXPECT_FALSE(encode_comment(comment).ok());
  comment.PostDate = at("0000-01-01T00:00:00Z");
  EXPECT_EQ(encode_comment(comment)->find("0000-01-01T00:00:00Z") != std::string::npos, true);
  comment.PostDate = at("9999-12-31T23:59:59.999999999-01:00");  // year 10000 in UTC, 9999 here
  EXPECT_TRUE(encode_comment(comment).ok());
}

// Null is accepted at three levels: as a time it leaves the zero time, as a list element it gives
// a default Comment that still takes its place, and as the whole body it gives an empty list.
TEST(CommentJson, DecodingIgnoresUnknownKeysAndLeavesMissingOnesEmpty) {
  auto list = decode_comments(
      R"([{"id":"1","name":"A","message":"m","time":"2023-05-06T07:08:09Z","extra":[1,2]},)"
      R"({"name":"B","message":"n","time":null},null])");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].PostDate, at("2023-05-06T07:08:09Z"));
  EXPECT_EQ((*list)[1].Website, "");
  EXPECT_TRUE((*list)[1].PostDate.is_zero());
  EXPECT_EQ((*list)[2], Comment{});
  EXPECT_TRUE(decode_comments("null")->empty());
  EXPECT_TRUE(decode_comments("[]")->empty());
}

// Both unusual times sit in one list because a single unreadable time would fail the whole decode.
TEST(CommentJson, LowerCaseSeparatorsAndALeapSecondDoNotFailTheList) {
  auto list = decode_comments(R"([{"name":"A","time":"2026-03-04t05:06:07z"},)"
                              R"({"name":"B","time":"2016-12-31T23:59:60Z"}])");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].PostDate, at("2026-03-04T05:06:07Z"));
  EXPECT_EQ((*list)[1].PostDate, at("2017-01-01T00:00:00Z"));
}

// The caller gets an error and no partial list, whether one value has the wrong JSON type, a time
// has month 13, an object stands where the list belongs, or the body is empty, HTML or cut short.
TEST(CommentJson, AWrongTypeOrABadTimeFailsTheWholeBody) {
  for (const char* body :
       {R"([{"name":1}])", R"([{"time":"yesterday"}])", R"([{"time":"2023-13-01T00:00:00Z"}])",
        R"([{"time":5}])", R"({"name":"not a list"})", R"([1])", "", "<html>error</html>",
        R"([{"name":"A"})"}) {
    EXPECT_FALSE(decode_comments(body).ok()) << body;
  }
}

TEST(BlogPostJson, RoundTripsInFieldOrder) {
  // The first field is empty and leaves no key in the JSON. Decoding turns the absent key back
  // into an empty string, so the comparison with post still holds.
  BlogPost post{"", "Hello", "Corvash", "/web/blocks/posts/hello-world.html",
                at("2026-12-01T10:00:00Z")};
  EXPECT_EQ(*encode_blogpost(post),
            R"({"title":"Hello","author":"Corvash","path":"/web/blocks/posts/hello-world.html",)"
            R"("time":"2026-12-01T10:00:00Z"})");
  auto decoded = decode_blogposts("[" + *encode_blogpost(post) + "]");
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ((*decoded)[0], post);
  EXPECT_FALSE(decode_blogposts(R"([{"title":true}])").ok());
}

// The seconds are UTC and the offset is kept beside them. Midnight at -05:30 is 05:30 UTC, so
// 951868800 for midnight UTC plus 19800 gives 951888600. Before 1970 the fraction still counts
// forward: 23:59:59.123456789 is second -1 plus 123456789 nanoseconds.
TEST(Rfc3339, ParsesFractionsAndOffsets) {
  struct Case {
    std::string text;
    std::int64_t seconds;
    int nanoseconds, offset;
    std::string written;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0, 0, "1970-01-01T00:00:00Z"},
      {"1970-01-01T01:00:00+01:00", 0, 0, 3600, "1970-01-01T01:00:00+01:00"},
      {"1969-12-31T23:59:59.123456789Z", -1, 123456789, 0, "1969-12-31T23:59:59.123456789Z"},
      {"2000-03-01T00:00:00.100-05:30", 951888600, 100000000, -19800,
       "2000-03-01T00:00:00.1-05:30"},
      {"2026-12-20T02:03:00.000Z", 1797732180, 0, 0, "2026-12-20T02:03:00Z"},
      {"2026-03-04t05:06:07z", 1772600767, 0, 0, "2026-03-04T05:06:07Z"},
      {"2026-03-04t05:06:07.5+01:00", 1772597167, 500000000, 3600, "2026-03-04T05:06:07.5+01:00"},
      // A leap second reads as the first second of the next day.
      {"2016-12-31T23:59:60Z", 1483228800, 0, 0, "2017-01-01T00:00:00Z"},
      {"2016-12-31T23:59:60.25Z", 1483228800, 250000000, 0, "2017-01-01T00:00:00.25Z"},
      {"2016-12-31T15:59:60-08:00", 1483228800, 0, -28800, "2016-12-31T16:00:00-08:00"},
      {"2017-01-01T05:29:60+05:30", 1483228800, 0, 19800, "2017-01-01T05:30:00+05:30"},
  };
  for (const auto& c : cases) {
    auto time = pwa::parse_rfc3339(c.text);
    ASSERT_TRUE(time.ok()) << c.text;
    EXPECT_EQ(time->unix_seconds, c.seconds) << c.text;
    EXPECT_EQ(time->nanoseconds, c.nanoseconds) << c.text;
    EXPECT_EQ(time->offset_seconds, c.offset) << c.text;
    EXPECT_EQ(*pwa::format_rfc3339(*time), c.written);
  }
  // The leap second at +01:00 is refused because it is 22:59:60 in UTC, while 15:59:60-08:00 above
  // is 23:59:60 in UTC and passes.
  for (const char* bad :
       {"2023-01-01", "2023-01-01 00:00:00Z", "2023-01-01T00:00:00", "2023-02-30T00:00:00Z",
        "2023-01-01T24:00:00Z", "2023-01-01T00:00:00.Z", "2023-01-01T00:00:00+0100",
        "2023-01-01T00:00:00Zjunk", "2023-01-01x00:00:00Z", "2023-01-01T00:00:00y",
        // ":60" only where a leap second can fall: the last minute of a UTC day.
        "2016-12-31T23:58:60Z", "2016-12-31T23:59:60+01:00", "2016-12-31T23:59:61Z"}) {
    EXPECT_FALSE(pwa::parse_rfc3339(bad).ok()) << bad;
  }
}

TEST(Rfc3339, ATimeFarOutsideTheWritableYearsFailsInsteadOfWrappingIntoOne) {
  for (std::int64_t seconds :
       {std::int64_t{253402300800}, std::int64_t{3256438075767795762},
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    pwa::Timestamp time;
    time.unix_seconds = seconds;
    // An offset of +08:19. Added to the largest 64-bit count it would overflow, so the range has
    // to be checked without relying on that sum.
    time.offset_seconds = 29940;
    EXPECT_FALSE(pwa::format_rfc3339(time).ok()) << seconds;
  }
  pwa::Timestamp last;
  last.unix_seconds = 253402300799;
  EXPECT_EQ(*pwa::format_rfc3339(last), "9999-12-31T23:59:59Z");
}

// A zero offset prints as UTC, the others as signed digits. Weekday and date follow the local
// clock: 23:00 on Saturday at -03:00 is 02:00 on Sunday in UTC but prints as Sat. Fractions are
// dropped.
TEST(Rfc1123, InTheTimestampsOwnZone) {
  EXPECT_EQ(pwa::format_rfc1123({}), "Mon, 01 Jan 0001 00:00:00 UTC");
  EXPECT_EQ(pwa::format_rfc1123(at("2026-12-20T02:03:04Z")), "Sun, 20 Dec 2026 02:03:04 UTC");
  EXPECT_EQ(pwa::format_rfc1123(at("2026-12-20T02:03:04.9+05:45")),
            "Sun, 20 Dec 2026 02:03:04 +0545");
  EXPECT_EQ(pwa::format_rfc1123(at("2026-12-19T23:00:00-03:00")),
            "Sat, 19 Dec 2026 23:00:00 -0300");
}

// Going back 5 hours 45 minutes from 02:03:04.05 lands on 20:18:04.05 of the day before. The
// fraction is padded to nine digits, even when it is zero.
TEST(TimeTexts, HttpDatesAndVersionTextsAreInUtcWhateverZoneTheTimeCarries) {
  EXPECT_EQ(pwa::format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(pwa::format_http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(pwa::format_utc_text(at("2026-12-20T02:03:04.05+05:45")),
            "2026-12-19 20:18:04.050000000 +0000 UTC");
  EXPECT_EQ(pwa::format_utc_text(at("2026-01-02T03:04:05Z")),
            "2026-01-02 03:04:05.000000000 +0000 UTC");
}

}  // namespace
