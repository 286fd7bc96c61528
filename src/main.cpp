// Orbelune's one entry point, for the server and for the browser: in the browser the app runs
// from its first line on and never returns; the server starts after it.

#include "pwa/app.h"
#include "src/app.h"
#include "src/serve.h"

int main(int argc, char** argv) {
  pwa::App app = orbelune::orbelune_app();
  app.run_when_on_browser();
  return orbelune::serve(app, argc, argv);
}
