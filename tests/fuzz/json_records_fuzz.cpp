// Comment lists, post lists and status answers: a list that decodes encodes record by record
// into a list that decodes to the same records. And the strict reader refuses what the
// library's own reading refuses, with the same text, and accepts what it accepts unless a key
// repeats: reading numbers from their text must not move that line.

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/json.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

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

void check_same_verdict_as_the_library(std::string_view body,
                                       const pwa::Result<rapidjson::Document>& read) {
  // Those two the strict reader refuses before the library sees them.
  if (body.find('\0') != std::string_view::npos || body.starts_with("\xEF\xBB\xBF")) return;
  rapidjson::Document reference;
  reference.Parse(body.data(), body.size());
  if (!reference.HasParseError()) {
    FUZZ_CHECK(read || read.error().starts_with("invalid JSON: duplicate key"));
    return;
  }
  FUZZ_CHECK(!read);
  if (body.empty()) return;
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
  if (answer && answer->IsObject()) {
    bool online = false;
    pwa::read_member(*answer, "status", "status answer", online);
  }
  return 0;
}
