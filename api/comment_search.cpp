#include "api/comment_search.h"

#include <charconv>
#include <set>

namespace api {

pwa::Result<SearchRequest> parse_search_options(const std::vector<std::string>& words,
                                                SearchOptions options) {
  SearchRequest request;
  std::set<std::string> given;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& option = words[i];
    if (option == "--yes" && options == SearchOptions::with_confirmation) {
      request.confirmed = true;
      continue;
    }
    std::string* field = option == "--author"    ? &request.search.author
                         : option == "--website" ? &request.search.website
                         : option == "--text"    ? &request.search.text
                                                 : nullptr;
    bool limit = option == "--limit" && options == SearchOptions::with_limit;
    if (!field && !limit) return pwa::Error{"unknown argument \"" + option + "\""};
    if (!given.insert(option).second) return pwa::Error{option + " is given twice"};
    if (i + 1 == words.size()) return pwa::Error{option + " needs a value"};
    const std::string& value = words[++i];
    if (field) {
      // An empty text would find every comment, which nobody means by searching.
      if (value.empty()) return pwa::Error{option + " needs a text to find"};
      *field = value;
      continue;
    }
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), request.limit);
    if (error != std::errc() || end != value.data() + value.size() || request.limit == 0) {
      return pwa::Error{"--limit needs a whole number, 1 or more, not \"" + value + "\""};
    }
  }
  return request;
}

}  // namespace api
