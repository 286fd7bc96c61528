// A comment the API accepts keeps to the guestbook's limits and leaves the fields the API
// assigns itself untouched; its stored form reads back as the same comment.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/comment_form.h"
#include "entity/api_contract.h"
#include "tests/fuzz/fuzz_check.h"

namespace api_contract = orbelune::api_contract;
using orbelune::entity::decode_comments;
using orbelune::entity::encode_comment;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto comment = api::read_comment_form(body);
  if (!comment) {
    FUZZ_CHECK(!comment.error().empty());
    return 0;
  }
  FUZZ_CHECK(comment->Name.size() <= api_contract::max_name_bytes);
  FUZZ_CHECK(comment->Message.size() <= api_contract::max_message_bytes);
  FUZZ_CHECK(comment->Website.size() <= api_contract::max_website_bytes);
  FUZZ_CHECK(comment->Email.size() <= api_contract::max_email_bytes);
  FUZZ_CHECK(comment->ID.empty() && comment->PostDate.is_zero());
  auto encoded = encode_comment(*comment);
  FUZZ_CHECK(encoded);
  auto decoded = decode_comments("[" + *encoded + "]");
  FUZZ_CHECK(decoded && decoded->size() == 1 && decoded->front() == *comment);
  return 0;
}
