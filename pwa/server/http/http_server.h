#pragma once

// The HTTP/1.1 server: a thread per core, each with its own io_context and its own acceptor on
// the shared port, and a session per connection that stays on the thread that accepted it,
// reads a request, asks the handler, and sends the answer, with keep-alive (session.h). A
// handler may give its answer later (see later_answer.h); the connection waits for it at most
// idle_timeout, then answers 503 and closes, and a client that leaves meanwhile ends it at
// once. Slow clients are cut off: a request's header must arrive within header_timeout
// (counted from its first byte, or from the moment a new connection opened), a kept-alive
// connection may wait idle_timeout for its next request, a body must arrive within
// idle_timeout, and each piece of an answer must leave within idle_timeout. The limits on
// what a request may hold are request_reader.h's; bodies are limited to Options::body_limit
// (413 beyond). A failure inside one connection (memory running out, say) closes that
// connection only. Two servers never share a port: the second fails to listen.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pwa/server/http/answer.h"
#include "pwa/server/http/io_threads.h"
#include "pwa/server/http/session_settings.h"

namespace pwa::server {

// Browsers must not guess another type than the one named (a text file run as a script),
// nor send a full address of this site to others.
inline constexpr std::string_view default_common_fields =
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: strict-origin-when-cross-origin\r\n";

struct HttpServerOptions {
  int threads = usable_cores();  // at least one runs
  std::chrono::milliseconds header_timeout{10000};
  std::chrono::milliseconds idle_timeout{60000};
  std::size_t body_limit = 1024 * 1024;  // 413 beyond
  // How long a stop waits for the answers under way before it closes their connections.
  std::chrono::milliseconds stop_grace{3000};
  // Added to every answer, the server's own refusals included. Answers must not set these
  // fields themselves.
  std::string common_fields{default_common_fields};
  // Told of every answer once it has been sent (see SentAnswer); none by default.
  AnswerObserver observer{};
  // Called on an I/O thread at each SIGHUP (caught from listen() on), where the program
  // reopens its log files; the signal does nothing else.
  std::function<void()> on_hang_up{};
};

class HttpServer {
 public:
  using Options = HttpServerOptions;

  explicit HttpServer(Handler handler, Options options = {});
  // Stop the server and let run() return before destroying it.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; returns the error text on failure ("" on success). Address forms:
  // ":8000" (all interfaces), "127.0.0.1:0" (a free port), "[::1]:8080", "localhost:8000".
  std::string listen(std::string_view address);
  // The port listened on, 0 before listen().
  unsigned short port() const;
  // Serves on `threads` threads until stop() or SIGINT/SIGTERM (caught from listen() on);
  // returns the error text if serving fails, "" after a stop. A stopped server stays stopped.
  std::string run();
  // Stops taking connections, finishes the answers under way (each says "Connection: close")
  // within Options::stop_grace, and closes every connection; run() returns once all are
  // closed. Safe from any thread, before or during run().
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Listens on `address` and serves `handler` until the process is stopped. Returns the error
// text when listening or serving fails, "" after a stop.
std::string listen_and_serve(std::string_view address, Handler handler,
                             HttpServer::Options options = {});

}  // namespace pwa::server
