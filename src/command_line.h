#pragma once

// What Orbelune's server says of itself on its command line, and the one address setting that
// both the help and the start-up read.

#include <string_view>

#include "pwa/server/command_line.h"

namespace orbelune {

// Where the server listens: ORBELUNE_ADDRESS, or port 8000 on every interface.
std::string_view serving_address();

// The program's name, version and help, which names the address it serves now.
pwa::server::ProgramDescription orbelune_program();

}  // namespace orbelune
