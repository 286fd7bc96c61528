#include "tests/bench/comment_list.h"

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "entity/comment.h"

namespace bench {

using orbelune::entity::Comment;
using orbelune::entity::encode_comment;

std::string comment_list_json(std::size_t count) {
  static constexpr const char* words[] = {"hello",     "from",  "a",          "fellow",
                                          "webmaster", "&",     "your",       "<marquee>",
                                          "is",        "great", "\"really\"", "café"};
  constexpr std::int64_t newest = 1797724800;  // 2026-12-20T00:00:00Z
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    Comment comment;
    comment.ID = std::to_string(count - i);
    comment.Name = "Visitor " + std::to_string(count - i);
    if (i % 3 == 0) comment.Website = "https://visitor" + std::to_string(i) + ".example/";
    if (i % 4 == 0) comment.Email = "visitor" + std::to_string(i) + "@example.org";
    // Messages of 1 to 60 words, up to the guestbook's limit of 360 bytes.
    for (std::size_t w = 0; w < 1 + (i * 7) % 60 && comment.Message.size() < 340; ++w) {
      if (w) comment.Message += w % 9 ? " " : "\n";
      comment.Message += words[(i + w) % std::size(words)];
    }
    comment.PostDate = {newest - static_cast<std::int64_t>(i) * 3600 * 7, 0, i % 2 ? 3600 : 0};
    auto encoded = encode_comment(comment);
    if (!encoded) throw std::runtime_error("cannot encode a comment: " + encoded.error());
    if (i) out += ',';
    out += *encoded;
  }
  return out + "]";
}

}  // namespace bench
