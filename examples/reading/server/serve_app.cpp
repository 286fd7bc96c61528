// The server build's part of the entry point: the catalog's endpoints, then serving.

#include <string_view>

#include "examples/reading/reading_app.h"
#include "examples/reading/server/catalog.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"

int pwa::server::serve_app(const pwa::App& app) {
  reading::Catalog catalog;
  Server server(app.router(), reading::reading_shell());
  reading::add_catalog_endpoints(server.endpoints(), catalog);
  server.compress(1);
  std::string_view address = environment_setting("READING_ADDRESS");
  if (auto error = server.listen_and_serve(address.empty() ? ":8082" : address); !error.empty()) {
    log_error(error);
    return 1;
  }
  return 0;
}
