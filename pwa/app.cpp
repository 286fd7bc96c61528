#include "pwa/app.h"

namespace pwa {

// The server build has no browser runtime to start.
void App::run_when_on_browser() {}

}  // namespace pwa
