#pragma once

// The server side of the app, as the entry point uses it. This header names no server library,
// so the browser build compiles the same entry point (where none of it is ever reached).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pwa/router.h"
#include "pwa/server/http/error_log.h"
#include "pwa/server/http/session_settings.h"
#include "pwa/server/shell/shell.h"

namespace pwa {
class App;
}

namespace pwa::server {

class Endpoints;

class Server {
 public:
  // The largest request body the site takes (413 beyond); only endpoints read one.
  static constexpr std::size_t site_body_limit = 8 * 1024;

  // `content_folder`, when not empty, is laid over the static folder "web": a file there
  // wins over the packaged one of the same name.
  Server(const Router& router, Shell shell, std::string_view content_folder = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Writes what a visitor of each route and shell resource gets into `directory`, as served at
  // `public_url` (an http or https address of a host alone), and the static folder as it is
  // served (the content folder over "web") into its "web", each file with its compressed forms
  // and only what changed rewritten. Returns the first failure's text, or "" when everything
  // was written.
  std::string write_static_copy(std::string_view directory, std::string_view public_url);

  // Names the site at `public_url` (an http or https address of a host alone) in what names
  // its address, whatever address a request came to. Returns the failure's text when the
  // address is not one, "" otherwise.
  std::string serve_as(std::string_view public_url);

  // The app's own JSON endpoints (pwa/server/endpoints.h), answered in front of the site:
  // behind the same compression, body limit and security fields as the pages, never kept by
  // the answer cache, and answered at once to the requests a page makes while it renders.
  // Registered before listen_and_serve or write_static_copy.
  Endpoints& endpoints();

  // Puts the compression layer, at `level`, in front of the site.
  void compress(int level);

  // Tells `observer` of every answer once it has been sent (an access log's seam; see
  // SentAnswer). Called before listen_and_serve.
  void observe_answers(AnswerObserver observer);

  // Logs every answer from now on to `destination` ("-" for standard output, or a file), in
  // nginx's combined format; "" logs nothing. A file is opened again at each SIGHUP, as after
  // a rotation. Returns the failure's text when the file cannot be opened, "" otherwise.
  std::string log_access(std::string_view destination);

  // Serves until the process is stopped. Returns the failure's text when listening or serving
  // fails, "" after an orderly stop.
  std::string listen_and_serve(std::string_view address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What the server build of an app with server-only sources (pwa_add_app's SERVER_SOURCES)
// does once run_when_on_browser() has returned: the app defines it there, and its entry point,
// the same in both builds, ends with `return pwa::server::serve_app(app);`. The browser build
// never gets that far and links the framework's stand-in, so no server code reaches it.
int serve_app(const App& app);

}  // namespace pwa::server
