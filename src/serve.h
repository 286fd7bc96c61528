#pragma once

// Orbelune's server from its command line to its end, in the order of start-up: the settings
// read and checked, the static copy written, then serving until a signal stops it.

#include "pwa/app.h"

namespace orbelune {

// The process's exit status: 0 once served or written, 1 when a setting or the serving failed.
int serve(const pwa::App& app, int argc, char** argv);

}  // namespace orbelune
