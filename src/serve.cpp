#include "src/serve.h"

#include <string>
#include <string_view>

#include "pwa/server/command_line.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"
#include "src/command_line.h"
#include "src/content_security_policy.h"
#include "src/shell_settings.h"

namespace orbelune {

using pwa::server::environment_setting;

int serve(const pwa::App& app, int argc, char** argv) {
  // `--help` and `--version` answer and end here, before anything is written or served.
  if (auto exit_status = pwa::server::handle_command_line(argc, argv, orbelune_program())) {
    return *exit_status;
  }

  // The API's address goes into every page's policy and loader: one that could change what
  // they say is refused before anything is written or served.
  if (auto api_url = environment_setting("API_URL"); !api_url.empty() && !is_api_url(api_url)) {
    pwa::server::log_error("API_URL \"" + std::string(api_url) +
                           "\" is not an http or https origin with an optional path");
    return 1;
  }

  // The owner's own files, kept where an install never writes, over the packaged web/.
  pwa::server::Server server(app.router(), orbelune_shell(),
                             environment_setting("ORBELUNE_CONTENT"));
  // The copy's pages name themselves at the address it will be served at, and so do the
  // serving site's behind a proxy, whose address a request does not tell.
  std::string_view public_url = environment_setting("ORBELUNE_PUBLIC_URL");
  if (!public_url.empty()) {
    if (auto error = server.serve_as(public_url); !error.empty()) {
      pwa::server::log_error("ORBELUNE_PUBLIC_URL: " + error);
      return 1;
    }
  }
  auto copy_error = server.write_static_copy(
      "./staticsite", public_url.empty() ? "http://localhost:8000" : public_url);
  server.compress(1);

  // Writing the copy is all this mode does, so a deploy script must see when it failed; a
  // serving site keeps serving without it and reports only what ends it.
  if (environment_setting("GEN_STATIC_SITE") == "true") {
    if (copy_error.empty()) return 0;
    pwa::server::log_error(copy_error);
    return 1;
  }

  // Who visited, only when the owner asks: by default the output stays as it was.
  if (auto error = server.log_access(environment_setting("ORBELUNE_ACCESS_LOG")); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  if (auto error = server.listen_and_serve(serving_address()); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}

}  // namespace orbelune
