#pragma once

// Fetching HTML fragments over HTTP.

#include <string>

#include "pwa/base/callback.h"
#include "pwa/base/result.h"
#include "pwa/context.h"

namespace orbelune {

// Fetches the fragment at `path`: used as it is when it begins with "http", otherwise placed on
// the open page's address in place of its path. `done` gets the body, or the failure: no
// answer, or a status of 400 or more.
void get(pwa::Services& context, const std::string& path,
         pwa::Callback<void(pwa::Result<std::string>)> done);

}  // namespace orbelune
