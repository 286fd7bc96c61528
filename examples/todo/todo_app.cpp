#include "examples/todo/todo_app.h"

#include "examples/todo/todo_page.h"

namespace todo {

pwa::App todo_app() {
  pwa::App app;
  app.route("/", AllPage());
  app.route("/done", DonePage());
  return app;
}

pwa::server::Shell todo_shell() {
  pwa::server::Shell shell;
  shell.name = "Todo";
  shell.title = "Todo";
  shell.description = "A todo list on pwa/";
  shell.module_name = "TodoModule";  // as its browser build exports it
  shell.icon.default_icon = "/web/icon.png";
  shell.styles = {"/web/todo.css"};
  return shell;
}

}  // namespace todo
