#pragma once

// Whether the guestbook shows a new comment at once or holds it until the owner approves it
// (ORBELUNE_API_MODERATION).

namespace api {

enum class Moderation { off, hold };

}  // namespace api
