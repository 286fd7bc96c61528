#pragma once

// A comment as visitors post it: one JSON object, read by the site's own rules for a Comment,
// and held to the limits both sides agree on (entity/api_contract.h).

#include <cstddef>
#include <string_view>

#include "entity/comment.h"
#include "pwa/base/result.h"

namespace api {

// The name, website, email and message of the posted object; unknown members are ignored, and
// so are "id" and "time", which the API assigns. The error text says what is wrong, for the
// visitor to read.
pwa::Result<orbelune::entity::Comment> read_comment_form(std::string_view body);

}  // namespace api
