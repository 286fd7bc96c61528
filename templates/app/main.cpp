// The entry point of both builds: in the browser, run_when_on_browser() starts the app and never
// returns; on the server, the lines after it serve the app at NEWAPP_ADDRESS (:8080 unless set)
// from the static folder web/ of the working folder.

#include <string_view>

#include "newapp_app.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"

int main() {
  pwa::App app = newapp::newapp_app();
  app.run_when_on_browser();

  pwa::server::Server server(app.router(), newapp::newapp_shell());
  server.compress(1);
  std::string_view address = pwa::server::environment_setting("NEWAPP_ADDRESS");
  if (auto error = server.listen_and_serve(address.empty() ? ":8080" : address); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}
