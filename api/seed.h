#pragma once

// The shipped blog posts, stored at the first start from a JSON file (an array of posts in the
// form decode_blogposts reads).

#include <cstddef>
#include <string>

#include "api/store.h"
#include "pwa/base/result.h"

namespace api {

// When the store has no posts, reads and checks the file, then stores its posts; returns how
// many were stored. The file is not read otherwise. Every post needs a title, an author, a
// path and a time.
pwa::Result<std::size_t> seed_posts_from_file(Store& store, const std::string& path);

}  // namespace api
