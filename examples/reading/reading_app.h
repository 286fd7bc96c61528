#pragma once

// The app as both builds see it: its routes, and what the shell says about it.

#include "pwa/app.h"
#include "pwa/server/shell/shell.h"

namespace reading {

pwa::App reading_app();
pwa::server::Shell reading_shell();

}  // namespace reading
