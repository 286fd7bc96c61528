#include <emscripten.h>

#include "pwa/app.h"
#include "pwa/browser/browser_host.h"
#include "pwa/engine/engine.h"

namespace pwa {

void App::run_when_on_browser() {
  // Both live as long as the page: the runtime stays after the entry point is left.
  static browser::BrowserHost host;
  static engine::Engine engine(host, router_, global_handlers_);
  set_up(engine);
  engine.start();
  emscripten_exit_with_live_runtime();
}

}  // namespace pwa
