#include "entity/blogpost.h"

#include "entity/decode_list.h"
#include "pwa/json/records.h"

namespace orbelune::entity {

pwa::Result<std::string> encode_blogpost(const BlogPost& post) {
  std::string out;
  pwa::JsonObjectWriter object(out);
  if (!post.ID.empty()) object.string("id", post.ID);
  object.string("title", post.Title);
  object.string("author", post.Author);
  object.string("path", post.Path);
  if (auto written = object.time("time", post.PostDate); !written) {
    return pwa::Error{written.error()};
  }
  object.close();
  return out;
}

pwa::Result<std::vector<BlogPost>> decode_blogposts(std::string_view body) {
  return decode_list<BlogPost>(body, "BlogPost", [](const pwa::JsonValue& object, BlogPost& p) {
    for (auto read : {pwa::read_member(object, "id", "BlogPost", p.ID),
                      pwa::read_member(object, "title", "BlogPost", p.Title),
                      pwa::read_member(object, "author", "BlogPost", p.Author),
                      pwa::read_member(object, "path", "BlogPost", p.Path),
                      pwa::read_member(object, "time", "BlogPost", p.PostDate)}) {
      if (!read) return read;
    }
    return pwa::Result<bool>(true);
  });
}

}  // namespace orbelune::entity
