#pragma once

// Where the shell is served: every path the server answers with a piece of the shell, the one
// table that the site's router, the page's head, the worker's list and the static copy read.

namespace pwa::server {

// The loader script: the page's own script, which starts the module and the worker.
inline constexpr const char* loader_path = "/app.js";
// The offline worker; registered by the loader under this name (its script writes it alone).
inline constexpr const char* worker_path = "/app-worker.js";
inline constexpr const char* manifest_path = "/manifest.webmanifest";
// The manifest under the name older tools ask for.
inline constexpr const char* manifest_alias_path = "/manifest.json";
inline constexpr const char* style_sheet_path = "/app.css";
// Where the module and its support script are served.
inline constexpr const char* support_script_path = "/app-runtime.js";
inline constexpr const char* wasm_path = "/web/app.wasm";
// The module at the address of the static folder's top.
inline constexpr const char* wasm_alias_path = "/app.wasm";
// Where, in the edit loop's mode only, the page reads the loop's status: a first line
// "styles STAMP", where STAMP changes whenever a style sheet was saved, then the first error
// of a build that failed, or nothing while the last build was good.
inline constexpr const char* dev_status_path = "/app-dev-status";

}  // namespace pwa::server
