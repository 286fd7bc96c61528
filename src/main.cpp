// Orbelune's one entry point, for the server and for the browser, in the order of start-up.

#include <string_view>

#include "pwa/server/command_line.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"
#include "src/command_line.h"
#include "src/orbelune_app.h"

using pwa::server::environment_setting;

int main(int argc, char** argv) {
  pwa::App app = orbelune::orbelune_app();
  app.run_when_on_browser();

  // `--help` and `--version` answer and end here, before anything is written or served.
  if (auto exit_status =
          pwa::server::handle_command_line(argc, argv, orbelune::orbelune_program())) {
    return *exit_status;
  }

  pwa::server::Server server(app.router(), orbelune::orbelune_shell());
  // The copy's pages name themselves at the address it will be served at.
  std::string_view public_url = environment_setting("ORBELUNE_PUBLIC_URL");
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
  if (auto error = server.listen_and_serve(orbelune::serving_address()); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}
