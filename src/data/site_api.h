#pragma once

// The site API: its base address and the exchanges made with it.

#include <string>

#include "entity/comment.h"
#include "pwa/base/callback.h"
#include "pwa/base/result.h"
#include "pwa/context.h"

namespace orbelune {

// The base address of the site API: the server's API_URL, handed over by the loader script.
// Empty by default, which sends every exchange to the site's own origin.
std::string ApiURL(pwa::Services& context);

// GET ApiURL + `path`, handing over the whole body whatever the status (comment list, comment
// digest, post list). The paths are literals, so one address is passed, not a string.
void getFromApi(pwa::Services& context, const char* path,
                pwa::Callback<void(pwa::Result<std::string>)> done);

// POST ApiURL + "/checkonline" with {"url": address}: whether the site answers, as the API says.
void checkOnline(pwa::Services& context, const std::string& address,
                 pwa::Callback<void(pwa::Result<bool>)> done);

// POST ApiURL + "/comment" with the comment as JSON: the answer's status code, body unread.
void postComment(pwa::Services& context, const entity::Comment& comment,
                 pwa::Callback<void(pwa::Result<int>)> done);

}  // namespace orbelune
