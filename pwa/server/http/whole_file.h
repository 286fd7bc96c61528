#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pwa::server {

// The bytes of the file at `path`, or nothing when it cannot be opened or read to its end.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace pwa::server
