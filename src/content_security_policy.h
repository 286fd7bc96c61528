#pragma once

// What the site's pages may load and run: their own origin, the module (compiled from bytes,
// hence 'wasm-unsafe-eval'), the inline styles the framework writes, the songs' host and the
// site API's origin; no page of another site may frame them. An injected inline script runs
// nowhere.

#include <string>
#include <string_view>

namespace orbelune {

// The policy for a site whose API lies at `api_url` (empty: the site's own origin).
std::string content_security_policy(std::string_view api_url);

}  // namespace orbelune
