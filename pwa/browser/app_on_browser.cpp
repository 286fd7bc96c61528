#include <emscripten.h>

#include "pwa/app.h"

namespace pwa {

void App::run_when_on_browser() {
  // Leaves the entry point without ending the runtime: the page lives on in its callbacks.
  emscripten_exit_with_live_runtime();
}

}  // namespace pwa
