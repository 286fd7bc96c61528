#pragma once

#include <string_view>

namespace orbelune {

// The version of this build of the programs, as `--version` prints it: `git describe` of the
// checkout it was built from, or the project's version when built outside one.
std::string_view build_version();

}  // namespace orbelune
