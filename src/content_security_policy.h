#pragma once

// What the site's pages may load and run: their own origin, the module (compiled from bytes,
// hence 'wasm-unsafe-eval'), the inline styles the framework writes, the songs' host and the
// site API's origin; no page of another site may frame them. An injected inline script runs
// nowhere.

#include <string>
#include <string_view>

namespace orbelune {

// The policy for a site whose API lies at `api_url` (empty: the site's own origin), which
// is_api_url must have taken.
std::string content_security_policy(std::string_view api_url);

// Whether `url` may name the site API: an http or https origin (a host name, an IPv4 address
// or a bracketed IPv6 one, with an optional port), with an optional path and nothing else.
// Its origin goes into the policy as it is written: anything else could add a source or a
// directive to it (a blank, a ';').
bool is_api_url(std::string_view url);

}  // namespace orbelune
