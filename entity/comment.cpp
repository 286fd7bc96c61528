#include "entity/comment.h"

#include "entity/decode_list.h"
#include "pwa/json/records.h"

pwa::Result<std::string> encode_comment(const Comment& comment) {
  std::string out;
  pwa::JsonObjectWriter object(out);
  if (!comment.ID.empty()) object.string("id", comment.ID);
  object.string("name", comment.Name);
  if (!comment.Website.empty()) object.string("website", comment.Website);
  if (!comment.Email.empty()) object.string("email", comment.Email);
  object.string("message", comment.Message);
  if (auto written = object.time("time", comment.PostDate); !written) {
    return pwa::Error{written.error()};
  }
  object.close();
  return out;
}

pwa::Result<std::vector<Comment>> decode_comments(std::string_view body) {
  return decode_list<Comment>(body, "Comment", [](const pwa::JsonValue& object, Comment& c) {
    for (auto read : {pwa::read_member(object, "id", "Comment", c.ID),
                      pwa::read_member(object, "name", "Comment", c.Name),
                      pwa::read_member(object, "website", "Comment", c.Website),
                      pwa::read_member(object, "email", "Comment", c.Email),
                      pwa::read_member(object, "message", "Comment", c.Message),
                      pwa::read_member(object, "time", "Comment", c.PostDate)}) {
      if (!read) return read;
    }
    return pwa::Result<bool>(true);
  });
}
