#pragma once

// The comment list in the one form it is served in, with the digest of those very bytes. The
// list is public: visitors give their e-mail address for the owner alone, so it is left out.

#include <string>
#include <string_view>
#include <vector>

#include "entity/comment.h"
#include "pwa/base/result.h"

namespace api {

struct CommentList {
  std::string json;         // "[" encode_comment "," ... "]" without emails, in the order given
  std::string digest_line;  // 64 lowercase hex digits of the SHA-256 of `json`, and "\n"
};

pwa::Result<CommentList> make_comment_list(const std::vector<orbelune::entity::Comment>& comments);

// 64 lowercase hex digits of the SHA-256 of `bytes`, and "\n".
pwa::Result<std::string> sha256_line(std::string_view bytes);

}  // namespace api
