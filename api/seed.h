#pragma once

// The shipped blog posts, stored at the first start from a JSON file (an array of posts in the
// form decode_blogposts reads).

#include <cstddef>
#include <string>

#include "api/store.h"
#include "pwa/result.h"

namespace api {

// Reads and checks the file, then stores its posts if the store has none; returns how many were
// stored. Every post needs a title, an author, a path and a time.
pwa::Result<std::size_t> seed_posts_from_file(Store& store, const std::string& path);

}  // namespace api
