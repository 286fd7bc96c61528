#include <string>
#include <string_view>

#include "pwa/json/records.h"
#include "pwa/server/shell/assets.h"
#include "pwa/server/shell/shell_resources.h"

namespace pwa::server {

namespace {

enum class LoaderForm { release, edit_loop };

// assets/loader.js is the edit loop's form. What lies from the opening mark to the closing one,
// the marks included, is the edit loop's alone: a release visitor's script holds none of it. In
// the edit loop's form only the marks go, the opening one with its indentation, so that its line
// is left blank.
constexpr std::string_view edit_loop_opening = "/* edit-loop: */";
constexpr std::string_view edit_loop_closing = "/* :edit-loop */";

std::string loader_body(LoaderForm form) {
  std::string body(assets::loader_js);
  auto opening = body.find(edit_loop_opening);
  auto closing = body.find(edit_loop_closing, opening);
  if (opening == std::string::npos || closing == std::string::npos) return body;
  if (form == LoaderForm::release) {
    body.erase(opening, closing + edit_loop_closing.size() - opening);
    return body;
  }
  body.erase(closing, edit_loop_closing.size());
  auto line_start = body.rfind('\n', opening) + 1;
  body.erase(line_start, opening + edit_loop_opening.size() - line_start);
  return body;
}

}  // namespace

std::string loader_script(const Shell& shell) {
  std::string settings;
  JsonObjectWriter object(settings, JsonSpacing::spaced);
  for (const auto& [name, value] : shell.settings) object.string(name, value);
  object.close();
  return "// Starts the app: the offline worker first, then the WebAssembly module.\n"
         "\"use strict\";\n"
         "window.pwa = {\n"
         "  version: " +
         json_string(shell.version) + ",\n  settings: " + settings +
         ",\n  wasmPath: " + json_string(wasm_path) +
         ",\n  moduleName: " + json_string(shell.module_name) +
         ",\n  reloadOnNewVersion: " + (shell.reload_on_new_version ? "true" : "false") +
         ",\n"
         "  appUpdateAvailable: false,\n"
         "};\n\n" +
         loader_body(shell.reload_on_new_version ? LoaderForm::edit_loop : LoaderForm::release);
}

}  // namespace pwa::server
