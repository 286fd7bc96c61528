// Comment lists, post lists and status answers: a list that decodes encodes record by record
// into a list that decodes to the same records.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  check_round_trip<Comment>(body, encode_comment, decode_comments);
  check_round_trip<BlogPost>(body, encode_blogpost, decode_blogposts);

  auto answer = pwa::parse_json(body);
  if (answer && answer->IsObject()) {
    bool online = false;
    pwa::read_member(*answer, "status", "status answer", online);
  }
  return 0;
}
