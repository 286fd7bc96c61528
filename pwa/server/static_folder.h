#pragma once

// The static folder served under "/web/". Request paths are checked segment by segment before
// they reach the disk, so nothing outside the folder can be named.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace pwa::server {

// What tells one version of a file from another without reading it.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a file from what fstat or stat told of it.
FileIdentity identity_of(const struct stat& status);

// The identity of the regular file at `path` with a single stat, or nothing when there is no
// regular file there.
std::optional<FileIdentity> identify_file(const std::filesystem::path& path);

struct StaticFile {
  // The bytes, shared with the folder's memory; null for a file above the size kept in memory,
  // which is read from `path` while it is sent.
  std::shared_ptr<const std::string> content;
  std::string content_type;
  // Changes whenever the file does, so a compressed copy can be kept under it.
  std::string cache_key;
  std::filesystem::path path;
  FileIdentity identity;
};

// The relative path for a percent-decoded path inside the folder ("static/style.css"), or
// nothing when a segment is empty, "." or "..", or when the path holds a backslash or a NUL.
std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded);

// Safe to use from many threads. Files up to `in_memory_limit` are kept in memory, up to a
// total bound, for as long as their identity stays the same; larger ones are streamed.
class StaticFolder {
 public:
  static constexpr std::uint64_t in_memory_limit = 1024 * 1024;

  explicit StaticFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // The regular file at `decoded` (relative to the folder), or nothing when there is none or
  // the path is refused.
  std::optional<StaticFile> read(std::string_view decoded) const;
  // Where `decoded` lies on disk, or nothing when the path is refused.
  std::optional<std::filesystem::path> locate(std::string_view decoded) const;

 private:
  static constexpr std::size_t kept_bytes_limit = 32 * 1024 * 1024;

  std::filesystem::path root_;
  mutable std::shared_mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> kept_;
  mutable std::size_t kept_bytes_ = 0;
};

}  // namespace pwa::server
