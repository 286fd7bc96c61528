#include "examples/hello/hello_app.h"

#include "examples/hello/about_page.h"
#include "examples/hello/hello_page.h"

namespace hello {

pwa::App hello_app() {
  pwa::App app;
  app.route<HelloPage>("/");
  app.route<AboutPage>("/about");
  app.handle(get_motd, fetch_motd);
  return app;
}

pwa::server::Shell hello_shell() {
  pwa::server::Shell shell;
  shell.name = "Hello";
  shell.title = "Hello";
  shell.description = "A small app on pwa/";
  shell.module_name = "HelloModule";  // as its browser build exports it
  shell.icon.default_icon = "/web/icon.png";
  shell.styles = {"/web/hello.css"};
  shell.cache_resources = {"/web/motd.txt"};
  return shell;
}

}  // namespace hello
