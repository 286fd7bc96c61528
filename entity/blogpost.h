#pragma once

// One blog post's metadata, and its JSON form on the wire.

#include <string>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/base/time.h"

namespace orbelune::entity {

struct BlogPost {
  std::string ID;
  std::string Title;
  std::string Author;
  std::string Path;
  pwa::Timestamp PostDate;

  bool operator==(const BlogPost&) const = default;
};

// Compact JSON in field order; "id" is left out when empty.
pwa::Result<std::string> encode_blogpost(const BlogPost& post);
// A JSON array of posts, read like comments (decode_comments).
pwa::Result<std::vector<BlogPost>> decode_blogposts(std::string_view body);

}  // namespace orbelune::entity
