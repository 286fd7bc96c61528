/*
 * Finds files by name across layered folders and answers them with their identity, content type
 * and, up to a size limit, their bytes from memory. Names are first checked as text, then the
 * layers are tried in order through `OpenFile::open_inside`; `read` and `identify` share that
 * search, so they choose a layer by the same rules. The map of kept bytes is shared between
 * threads under `mutex_`, which is not held while a file is read.
 */
#include "pwa/server/files/static_folder.h"

#include <sys/stat.h>

#include <mutex>
#include <new>
#include <set>

#include "pwa/server/http/content_type.h"

namespace pwa::server {

std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded) {
  if (decoded.empty()) return std::nullopt;
  if (decoded.find('\\') != std::string_view::npos) return std::nullopt;
  if (decoded.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path path;
  std::size_t start = 0;
  // `<=` gives a trailing slash its own empty segment: for "a/" `start` reaches 2, the size, and
  // the path is refused, while "a/b" ends the loop with `start` at 4.
  while (start <= decoded.size()) {
    auto end = decoded.find('/', start);
    if (end == std::string_view::npos) end = decoded.size();
    auto segment = decoded.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    path /= std::string(segment);
    start = end + 1;
  }
  return path;
}

StaticFolder::StaticFolder(std::vector<std::filesystem::path> roots) {
  for (auto& root : roots) {
    if (!root.empty()) roots_.push_back(std::move(root));
  }
}

std::optional<std::filesystem::path> StaticFolder::locate(std::string_view decoded) const {
  auto relative = safe_relative_path(decoded);
  if (!relative || roots_.empty()) return std::nullopt;
  return roots_.front() / *relative;
}

std::shared_ptr<const OpenFile> StaticFolder::open(const std::filesystem::path& relative,
                                                   std::filesystem::path& found_at,
                                                   std::vector<std::filesystem::path>& shadows,
                                                   std::error_code& error) const {
  shadows.clear();
  for (const auto& root : roots_) {
    if (auto file = OpenFile::open_inside(root, relative, error)) {
      found_at = root / relative;
      return file;
    }
    // The caller reads the cause from `error`; a plain miss goes on to the next layer and leaves
    // this path among the shadows.
    if (OpenFile::out_of_resources(error.value())) return nullptr;
    shadows.push_back(root / relative);
  }
  return nullptr;
}

std::optional<ListedFile> StaticFolder::identify(std::string_view decoded) const {
  auto relative = safe_relative_path(decoded);
  if (!relative) return std::nullopt;
  ListedFile found;
  std::error_code error;
  auto file = open(*relative, found.path, found.shadows, error);
  if (!file) return std::nullopt;
  found.relative = relative->string();
  found.identity = file->identity();
  return found;
}

std::vector<ListedFile> StaticFolder::list() const {
  namespace fs = std::filesystem;
  std::vector<ListedFile> files;
  std::set<std::string, std::less<>> named;
  for (const auto& root : roots_) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code status_ec;
      if (!it->is_regular_file(status_ec)) continue;
      auto relative = it->path().lexically_relative(root).string();
      // Only names that opened are in the set, so a link leading out of an earlier layer does not
      // hide a later layer's file.
      if (named.contains(relative)) continue;
      // The same walk the server makes: a link out of the folder serves nothing.
      auto file = OpenFile::open_inside(root, relative);
      if (!file) continue;
      named.insert(relative);
      files.push_back({relative, it->path(), file->identity(), {}});
    }
  }
  return files;
}

std::optional<StaticFile> StaticFolder::read(std::string_view decoded) const {
  ReadFailure ignored{};
  return read(decoded, ignored);
}

std::optional<StaticFile> StaticFolder::read(std::string_view decoded, ReadFailure& failure) const {
  failure = ReadFailure::not_found;
  auto relative = safe_relative_path(decoded);
  if (!relative) return std::nullopt;
  StaticFile file;
  std::error_code error;
  file.file = open(*relative, file.path, file.shadows, error);
  if (!file.file) {
    if (OpenFile::out_of_resources(error.value())) failure = ReadFailure::out_of_resources;
    return std::nullopt;
  }
  file.identity = file.file->identity();

  file.content_type = std::string(content_type_for_path(relative->string()));
  // Size, time and inode are part of the key, so a file whose identity changed misses the bytes
  // kept for its former state.
  file.cache_key = "file:" + relative->string() + ":" + std::to_string(file.identity.size) + ":" +
                   std::to_string(file.identity.modified_ns) + ":" +
                   std::to_string(file.identity.inode);
  // A file of exactly 1048576 bytes is still read into memory; one byte more returns with
  // `content` null and the open file to send.
  if (file.identity.size > in_memory_limit) return file;
  {
    // Lookups share the lock, and it is released before the disk is read, so a slow read holds up
    // no other thread's lookup.
    std::shared_lock lock(mutex_);
    if (auto kept = kept_.find(file.cache_key); kept != kept_.end()) {
      file.content = kept->second;
      return file;
    }
  }

  try {
    // Nothing when a read fails or the file shrank meanwhile.
    auto bytes = file.file->read_whole();
    if (!bytes) return std::nullopt;
    // Written to while it was read: these bytes may be of neither version, so nothing is kept
    // of them and the file is sent from disk, as it is by then.
    struct stat after {};
    if (::fstat(file.file->descriptor(), &after) != 0 || identity_of(after) != file.identity) {
      file.cache_key.clear();
      return file;
    }
    file.content = std::make_shared<const std::string>(std::move(*bytes));
  } catch (const std::bad_alloc&) {
    failure = ReadFailure::out_of_resources;
    return std::nullopt;
  }

  std::unique_lock lock(mutex_);
  // Two threads may have read the same file; the second `emplace` fails, so its bytes count once.
  // With 33000000 bytes kept, a file of 600000 would pass the limit of 33554432: it is not kept,
  // yet this answer still carries its content.
  if (kept_bytes_ + file.identity.size <= kept_bytes_limit &&
      kept_.emplace(file.cache_key, file.content).second) {
    kept_bytes_ += file.identity.size;
  }
  return file;
}

}  // namespace pwa::server
