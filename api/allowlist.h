#pragma once

// The addresses the API may check for being online: one a line, "#" starting a comment line,
// blank lines ignored. Only these are ever contacted, so visitors can't turn the API into a
// scanner of other hosts.

#include <string>
#include <string_view>
#include <vector>

#include "pwa/base/result.h"

namespace api {

// Fails on the first line that isn't a checkable http or https address, naming the line.
pwa::Result<std::vector<std::string>> parse_allowlist(std::string_view text);
pwa::Result<std::vector<std::string>> read_allowlist(const std::string& path);

}  // namespace api
