// The entry point of both builds: in the browser, run_when_on_browser() starts the app and never
// returns; on the server, the lines after it write the static copy and serve.

#include <string_view>

#include "examples/hello/hello_app.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"

int main() {
  pwa::App app = hello::hello_app();
  app.run_when_on_browser();

  pwa::server::Server server(app.router(), hello::hello_shell());
  server.write_static_copy("./staticsite", "http://localhost:8080");
  server.compress(1);
  std::string_view address = pwa::server::environment_setting("HELLO_ADDRESS");
  if (auto error = server.listen_and_serve(address.empty() ? ":8080" : address); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}
