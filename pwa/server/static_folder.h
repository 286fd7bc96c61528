#pragma once

// The static folder served under "/web/". Request paths are checked segment by segment before
// they reach the disk, so nothing outside the folder can be named.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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

// Safe to use from many threads. Files are kept in memory, up to a bound, for as long as their
// size and time of change stay the same.
class StaticFolder {
 public:
  explicit StaticFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // The regular file at `decoded` (relative to the folder), or nothing when there is none or
  // the path is refused.
  std::optional<StaticFile> read(std::string_view decoded) const;

 private:
  static constexpr std::size_t kept_bytes_limit = 32 * 1024 * 1024;

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const std::string>> kept_;  // by cache key
  mutable std::size_t kept_bytes_ = 0;
};

}  // namespace pwa::server
