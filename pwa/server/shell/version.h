#pragma once

#include <string>
#include <string_view>

namespace pwa::server {

// A new version for this start: the lowercase hexadecimal SHA-1 of the current UTC time as text.
std::string new_version();

// How the browser side tells that an answer belongs to the version it runs; the offline worker
// (assets/worker.js) and the edit loop's page (assets/loader.js) build the same texts from the
// version they were given, and tests/e2e/worker_keeps.test.js holds the two sides together.
// The ETag of every answer of this start's own: the version, quoted. The worker keeps such
// answers at once; the edit loop's page reloads when its status answer carries another.
std::string version_etag(std::string_view version);
// The offline worker script's line that names its version: the worker looks for it in the
// origin's copy of the script to learn whether the origin still serves its version.
std::string worker_version_line(std::string_view version);

}  // namespace pwa::server
