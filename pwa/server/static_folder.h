#pragma once

// The static folder served under "/web/". Request paths are checked segment by segment before
// they reach the disk, and the kernel refuses to resolve them out of the folder, so nothing
// outside it can be named, not even through a symbolic link.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "pwa/server/http/open_file.h"

namespace pwa::server {

struct StaticFile {
  // The bytes, shared with the folder's memory; null for a file above the size kept in memory.
  std::shared_ptr<const std::string> content;
  // The file, open, for sending it from disk.
  std::shared_ptr<const OpenFile> file;
  std::string content_type;
  // Changes whenever the file does, so a compressed copy can be kept under it.
  std::string cache_key;
  std::filesystem::path path;
  FileIdentity identity;
};

// Why a read found no file: none is there (or the path is refused), or the process is out of
// descriptors or memory for now, which says nothing of the file.
enum class ReadFailure { not_found, out_of_resources };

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
  // The same, telling in `failure` why there is none.
  std::optional<StaticFile> read(std::string_view decoded, ReadFailure& failure) const;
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
