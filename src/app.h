#pragma once

// Orbelune as both builds see it: its routes and its global action handler, and the shell the
// server presents it in.

#include "pwa/app.h"
#include "src/shell_settings.h"

namespace orbelune {

pwa::App orbelune_app();

}  // namespace orbelune
