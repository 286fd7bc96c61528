#include "api/seed.h"

#include "pwa/server/http/whole_file.h"

namespace api {

using orbelune::entity::BlogPost;
using orbelune::entity::decode_blogposts;

pwa::Result<std::size_t> seed_posts_from_file(Store& store, const std::string& path) {
  // A database that has its posts needs no seed, so the file may be gone by then.
  auto any = store.has_posts();
  if (!any) return pwa::Error{"seed: " + any.error()};
  if (*any) return std::size_t{0};
  auto text = pwa::server::read_whole_file(path);
  if (!text) return pwa::Error{"seed: cannot read " + path};

  auto posts = decode_blogposts(*text);
  if (!posts) return pwa::Error{"seed " + path + ": " + posts.error()};
  for (std::size_t i = 0; i < posts->size(); ++i) {
    const BlogPost& post = (*posts)[i];
    if (post.Title.empty() || post.Author.empty() || post.Path.empty() || post.PostDate.is_zero()) {
      return pwa::Error{"seed " + path + ": post " + std::to_string(i + 1) +
                        " needs a title, an author, a path and a time"};
    }
  }
  auto stored = store.seed_posts(*posts);
  if (!stored) return pwa::Error{"seed " + path + ": " + stored.error()};
  return stored;
}

}  // namespace api
