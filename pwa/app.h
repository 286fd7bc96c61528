#pragma once

// The application as the entry point describes it: its routes and global action handlers, then
// the browser step.

#include <string>

#include "pwa/context.h"
#include "pwa/router.h"

namespace pwa {

namespace engine {
class Engine;
void copy_repeated_shapes(Engine& engine);
}  // namespace engine

class App {
 public:
  // Binds `path` to the page type `Page` (see Router::route).
  template <class Page>
  void route(const char* path) {
    router_.route<Page>(path);
  }
  template <class Page>
  void route(const char* path, const Page& page) {
    router_.route(path, page);
  }

  // The page shown at any path that has no route of its own.
  template <class Page>
  void fallback(const Page& page) {
    router_.fallback(page);
  }

  // The page answered with 404 at any path that has no route of its own (see Router::not_found).
  template <class Page>
  void not_found(const Page& page) {
    router_.not_found(page);
  }

  // Runs `handler` as an asynchronous task each time `action` is posted; binding an action again
  // replaces its handler.
  void handle(std::string action, GlobalActionHandler handler) {
    for (auto& bound : global_handlers_) {
      if (bound.action == action) {
        bound.handler = std::move(handler);
        return;
      }
    }
    global_handlers_.push_back({std::move(action), std::move(handler)});
  }

  // Builds what the pages repeat (a component's root, a keyed list's item: the rows of a long
  // list) as copies of one the browser keeps, once a shape has come twice: several times faster
  // to put many rows on the page at once, for some hundred bytes more to download, which only
  // an app that asks for it pays.
  void copy_repeated_shapes() { engine_setup_ = &engine::copy_repeated_shapes; }

  const Router& router() const { return router_; }
  // Applies to a new engine what the app asked of it.
  void set_up(engine::Engine& engine) const {
    if (engine_setup_) engine_setup_(engine);
  }
  const GlobalHandlers& global_handlers() const { return global_handlers_; }

  // In the browser build this starts the browser runtime and never returns, so everything after
  // it is left out of that build. In the server build it does nothing.
#ifdef __EMSCRIPTEN__
  [[noreturn]]
#endif
  void
  run_when_on_browser();

 private:
  Router router_;
  GlobalHandlers global_handlers_;
  // Set only by the options above, so that an app that takes none links none.
  void (*engine_setup_)(engine::Engine&) = nullptr;
};

}  // namespace pwa
