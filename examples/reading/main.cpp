// The entry point of both builds: in the browser, run_when_on_browser() starts the app and never
// returns; on the server, serve_app (in the server-only sources) serves it.

#include "examples/reading/reading_app.h"
#include "pwa/server/server.h"

int main() {
  pwa::App app = reading::reading_app();
  app.run_when_on_browser();
  return pwa::server::serve_app(app);
}
