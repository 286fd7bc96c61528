#include "newapp_app.h"

#include "home_page.h"

namespace newapp {

pwa::App newapp_app() {
  pwa::App app;
  app.route("/", HomePage());
  return app;
}

pwa::server::Shell newapp_shell() {
  pwa::server::Shell shell;
  shell.name = "Newapp";
  shell.description = "An app on pwa/";
  shell.module_name = "NewappModule";  // as its browser build exports it (CMakeLists.txt)
  shell.icon.default_icon = "/web/icon.png";
  shell.styles = {"/web/newapp.css"};
  return shell;
}

}  // namespace newapp
