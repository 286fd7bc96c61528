// The entry point of both builds: in the browser, run_when_on_browser() starts the app and never
// returns; on the server, the lines after it serve.

#include <string_view>

#include "examples/todo/todo_app.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"

int main() {
  pwa::App app = todo::todo_app();
  app.run_when_on_browser();

  pwa::server::Server server(app.router(), todo::todo_shell());
  server.compress(1);
  std::string_view address = pwa::server::environment_setting("TODO_ADDRESS");
  if (auto error = server.listen_and_serve(address.empty() ? ":8081" : address); !error.empty()) {
    pwa::server::log_error(error);
    return 1;
  }
  return 0;
}
