#pragma once

// The app as both builds see it: its routes, and what the shell says about it.

#include "pwa/app.h"
#include "pwa/server/shell/shell.h"

namespace todo {

pwa::App todo_app();
pwa::server::Shell todo_shell();

}  // namespace todo
