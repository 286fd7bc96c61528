#include "api/comment_list.h"

#include <openssl/evp.h>

#include "pwa/base/hex.h"

namespace api {

using orbelune::entity::Comment;
using orbelune::entity::encode_comment;

pwa::Result<CommentList> make_comment_list(const std::vector<Comment>& comments) {
  CommentList list;
  list.json = "[";
  for (Comment comment : comments) {
    comment.Email.clear();
    auto encoded = encode_comment(comment);
    if (!encoded) return pwa::Error{encoded.error()};
    if (list.json.size() > 1) list.json += ',';
    list.json += *encoded;
  }
  list.json += ']';
  auto digest = sha256_line(list.json);
  if (!digest) return pwa::Error{digest.error()};
  list.digest_line = std::move(*digest);
  return list;
}

pwa::Result<std::string> sha256_line(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return pwa::Error{"sha256: the digest could not be made"};
  }
  return pwa::hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length)) + "\n";
}

}  // namespace api
