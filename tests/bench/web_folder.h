#pragma once

// The repository's web folder, which the benchmarks read as the server does: "web" in the
// working folder (tests/bench/run starts them from the repository root).

#include <optional>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::string_view web_folder = "web";

// The whole file at `relative` inside the web folder, or nothing when it cannot be read.
std::optional<std::string> read_web_file(std::string_view relative);

}  // namespace bench
