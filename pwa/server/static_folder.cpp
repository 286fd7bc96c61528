#include "pwa/server/static_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "pwa/server/content_type.h"

namespace pwa::server {

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_dev)};
}

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool read_all(int fd, std::string& out) {
  std::size_t done = 0;
  while (done < out.size()) {
    auto got = ::read(fd, out.data() + done, out.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank meanwhile
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<FileIdentity> identify_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return identity_of(status);
}

std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded) {
  if (decoded.empty()) return std::nullopt;
  if (decoded.find('\\') != std::string_view::npos) return std::nullopt;
  if (decoded.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path path;
  std::size_t start = 0;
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

std::optional<std::filesystem::path> StaticFolder::locate(std::string_view decoded) const {
  auto relative = safe_relative_path(decoded);
  if (!relative) return std::nullopt;
  return root_ / *relative;
}

std::optional<StaticFile> StaticFolder::read(std::string_view decoded) const {
  auto relative = safe_relative_path(decoded);
  if (!relative) return std::nullopt;
  StaticFile file;
  file.path = root_ / *relative;
  // Opened without waiting, so that a FIFO put into the folder cannot hold a thread; the one
  // fstat that follows tells a regular file and its version.
  Descriptor fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  file.identity = identity_of(status);

  file.content_type = std::string(content_type_for_path(relative->string()));
  file.cache_key = "file:" + relative->string() + ":" + std::to_string(file.identity.size) + ":" +
                   std::to_string(file.identity.modified_ns) + ":" +
                   std::to_string(file.identity.inode);
  if (file.identity.size > in_memory_limit) return file;
  {
    std::shared_lock lock(mutex_);
    if (auto kept = kept_.find(file.cache_key); kept != kept_.end()) {
      file.content = kept->second;
      return file;
    }
  }

  std::string bytes(file.identity.size, '\0');
  if (!read_all(fd.get(), bytes)) return std::nullopt;
  file.content = std::make_shared<const std::string>(std::move(bytes));

  std::unique_lock lock(mutex_);
  if (kept_bytes_ + file.identity.size <= kept_bytes_limit &&
      kept_.emplace(file.cache_key, file.content).second) {
    kept_bytes_ += file.identity.size;
  }
  return file;
}

}  // namespace pwa::server
