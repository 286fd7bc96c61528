#pragma once

#include "pwa/server/shell/shell.h"

// How the shell presents Orbelune: names, colours, icons, style sheets and what to keep offline.
pwa::server::Shell orbelune_shell();
