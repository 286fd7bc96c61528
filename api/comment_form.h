#pragma once

// A comment as visitors post it: one JSON object, read by the site's own rules for a Comment,
// and held to the guestbook's limits.

#include <cstddef>
#include <string_view>

#include "entity/comment.h"
#include "pwa/base/result.h"

namespace api {

// Limits in bytes of UTF-8, the same the guestbook form applies before sending.
constexpr std::size_t max_name_bytes = 40;
constexpr std::size_t max_message_bytes = 360;
constexpr std::size_t max_website_bytes = 200;
constexpr std::size_t max_email_bytes = 200;

// The name, website, email and message of the posted object; unknown members are ignored, and
// so are "id" and "time", which the API assigns. The error text says what is wrong, for the
// visitor to read.
pwa::Result<Comment> read_comment_form(std::string_view body);

}  // namespace api
