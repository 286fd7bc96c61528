#include "entity/comment.h"

#include "entity/api_contract.h"
#include "entity/decode_list.h"
#include "pwa/json/records.h"

namespace orbelune::entity {

namespace field = api_contract::comment_field;

pwa::Result<std::string> encode_comment(const Comment& comment) {
  std::string out;
  pwa::JsonObjectWriter object(out);
  if (!comment.ID.empty()) object.string(field::id, comment.ID);
  object.string(field::name, comment.Name);
  if (!comment.Website.empty()) object.string(field::website, comment.Website);
  if (!comment.Email.empty()) object.string(field::email, comment.Email);
  object.string(field::message, comment.Message);
  if (auto written = object.time(field::time, comment.PostDate); !written) {
    return pwa::Error{written.error()};
  }
  object.close();
  return out;
}

pwa::Result<std::vector<Comment>> decode_comments(std::string_view body) {
  return decode_list<Comment>(body, "Comment", [](const pwa::JsonValue& object, Comment& c) {
    for (auto read : {pwa::read_member(object, field::id, "Comment", c.ID),
                      pwa::read_member(object, field::name, "Comment", c.Name),
                      pwa::read_member(object, field::website, "Comment", c.Website),
                      pwa::read_member(object, field::email, "Comment", c.Email),
                      pwa::read_member(object, field::message, "Comment", c.Message),
                      pwa::read_member(object, field::time, "Comment", c.PostDate)}) {
      if (!read) return read;
    }
    return pwa::Result<bool>(true);
  });
}

}  // namespace orbelune::entity
