#pragma once

// The app as both builds see it: its routes, and what the shell says about it.

#include "pwa/app.h"
#include "pwa/server/shell/shell.h"

namespace newapp {

pwa::App newapp_app();
pwa::server::Shell newapp_shell();

}  // namespace newapp
