#pragma once

// What the owner's commands search the comments for, and the options that say it:
// --author, --website and --text (the message), each at most once, with --limit N for a
// listing and --yes for a removal.

#include <cstddef>
#include <string>
#include <vector>

#include "pwa/base/result.h"

namespace api {

// The comments whose name, website and message hold these texts, in any case of ASCII
// letters; an empty text holds no comment back.
struct CommentSearch {
  std::string author;
  std::string website;
  std::string text;
};

enum class SearchOptions { with_limit, with_confirmation };

struct SearchRequest {
  CommentSearch search;
  std::size_t limit = 0;   // --limit: 0 for all
  bool confirmed = false;  // --yes
};

// The error names the option at fault.
pwa::Result<SearchRequest> parse_search_options(const std::vector<std::string>& words,
                                                SearchOptions options);

}  // namespace api
