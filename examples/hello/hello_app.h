#pragma once

// The app as both builds see it: its routes and its global action handlers.

#include "pwa/app.h"
#include "pwa/server/shell/shell.h"

namespace hello {

pwa::App hello_app();
// What the page head, the manifest and the offline worker say about the app.
pwa::server::Shell hello_shell();

}  // namespace hello
