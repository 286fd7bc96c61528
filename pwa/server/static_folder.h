#pragma once

// The static folder served under "/web/". Request paths are checked segment by segment before
// they reach the disk, so nothing outside the folder can be named.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pwa::server {

struct StaticFile {
  std::string content;
  std::string content_type;
  // Changes whenever the file does, so a compressed copy can be kept under it.
  std::string cache_key;
};

// The relative path for a percent-decoded path inside the folder ("static/style.css"), or
// nothing when a segment is empty, "." or "..", or when the path holds a backslash or a NUL.
std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded);

class StaticFolder {
 public:
  explicit StaticFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // The regular file at `decoded` (relative to the folder), or nothing when there is none or
  // the path is refused.
  std::optional<StaticFile> read(std::string_view decoded) const;

 private:
  std::filesystem::path root_;
};

}  // namespace pwa::server
