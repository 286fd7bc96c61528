#pragma once

// One guestbook entry, and its JSON form on the wire.

#include <string>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/base/time.h"

namespace orbelune::entity {

struct Comment {
  std::string ID;
  std::string Name;
  std::string Website;
  std::string Email;
  std::string Message;
  pwa::Timestamp PostDate;

  bool operator==(const Comment&) const = default;
};

// Compact JSON in field order; "id", "website" and "email" are left out when empty.
pwa::Result<std::string> encode_comment(const Comment& comment);
// A JSON array of comments (null gives none). Unknown keys are ignored and missing ones stay
// empty; any member of the wrong type fails the whole body.
pwa::Result<std::vector<Comment>> decode_comments(std::string_view body);

}  // namespace orbelune::entity
