#pragma once

// The static folder served under "/web/". Request paths are checked segment by segment before
// they reach the disk, and the kernel refuses to resolve them out of the folder, so nothing
// outside it can be named, not even through a symbolic link. The folder may be several laid
// over each other (the owner's content over the packaged files): a file of an earlier one
// wins over one of the same name in a later one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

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
  // Where the same name in the folders laid over this one's would answer instead.
  std::vector<std::filesystem::path> shadows;
};

// Why a read found no file: none is there (or the path is refused), or the process is out of
// descriptors or memory for now, which says nothing of the file.
enum class ReadFailure { not_found, out_of_resources };

// The relative path for a percent-decoded path inside the folder ("static/style.css"), or
// nothing when a segment is empty, "." or "..", or when the path holds a backslash or a NUL.
std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded);

// A file of the folder as a listing finds it.
struct ListedFile {
  std::string relative;  // "static/style.css"
  std::filesystem::path path;
  FileIdentity identity;
  std::vector<std::filesystem::path> shadows;  // as StaticFile's
};

// Safe to use from many threads. Files up to `in_memory_limit` are kept in memory, up to a
// total bound, for as long as their identity stays the same; larger ones are streamed.
class StaticFolder {
 public:
  static constexpr std::uint64_t in_memory_limit = 1024 * 1024;

  explicit StaticFolder(std::filesystem::path root) : roots_{std::move(root)} {}
  // The folders in the order they are searched; empty paths are left out.
  explicit StaticFolder(std::vector<std::filesystem::path> roots);

  // The regular file at `decoded` (relative to the folder), or nothing when there is none or
  // the path is refused. The bytes kept are the ones its identity names: a file changed while
  // it was read is read again.
  std::optional<StaticFile> read(std::string_view decoded) const;
  // The identity of the file `read` would answer, found without reading it.
  std::optional<ListedFile> identify(std::string_view decoded) const;
  // The same, telling in `failure` why there is none.
  std::optional<StaticFile> read(std::string_view decoded, ReadFailure& failure) const;
  // Where `decoded` lies on disk (in the first folder), or nothing when the path is refused.
  std::optional<std::filesystem::path> locate(std::string_view decoded) const;
  // Every regular file as `read` finds it, each name once; symbolic links to folders are not
  // followed. Folders that cannot be read are left out.
  std::vector<ListedFile> list() const;
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

 private:
  static constexpr std::size_t kept_bytes_limit = 32 * 1024 * 1024;

  // The open file at `relative` in the first folder that has one, and that folder's path of
  // it and the paths in the folders before it. Out of descriptors, the search stops with
  // `error` set: a later folder's file of the same name is not the one asked for.
  std::shared_ptr<const OpenFile> open(const std::filesystem::path& relative,
                                       std::filesystem::path& found_at,
                                       std::vector<std::filesystem::path>& shadows,
                                       std::error_code& error) const;

  std::vector<std::filesystem::path> roots_;
  mutable std::shared_mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> kept_;
  mutable std::size_t kept_bytes_ = 0;
};

}  // namespace pwa::server
