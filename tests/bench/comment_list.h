#pragma once

// A guestbook list as the site API sends it, with names, links and messages of varied lengths.

#include <cstddef>
#include <string>

namespace bench {

// The JSON array of `count` comments, newest first.
std::string comment_list_json(std::size_t count);

}  // namespace bench
