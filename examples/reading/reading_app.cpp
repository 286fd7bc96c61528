/*
 * Builds the app's table of routes and the shell's name, titles, icon and styles. Both functions
 * return by value, so each call gives its caller a fresh object.
 */
#include "examples/reading/reading_app.h"

#include "examples/reading/book_page.h"
#include "examples/reading/list_page.h"

namespace reading {

pwa::App reading_app() {
  pwa::App app;
  app.route("/", ListPage());
  app.route("/book/:id", BookPage());
  app.not_found(NotFoundPage());
  return app;
}

pwa::server::Shell reading_shell() {
  pwa::server::Shell shell;
  shell.name = "Reading list";
  shell.title = "Reading list";
  shell.description = "A reading list on pwa/";
  shell.icon.default_icon = "/web/icon.png";
  shell.styles = {"/web/reading.css"};
  return shell;
}

}  // namespace reading
