#pragma once

#include "pwa/server/shell/shell.h"

namespace orbelune {

// How the shell presents Orbelune: names, colours, icons, style sheets and what to keep offline.
pwa::server::Shell orbelune_shell();

}  // namespace orbelune
