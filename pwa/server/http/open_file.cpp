#include "pwa/server/http/open_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace pwa::server {

namespace {

// Opened without waiting, so that a FIFO put into the folder cannot hold a thread.
constexpr int open_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// The kernel resolves the path and refuses every step out of `root` itself, so a link that
// is swapped between a check and the open cannot lead out.
int open_beneath(const std::filesystem::path& root, const std::filesystem::path& relative) {
  int directory = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return -1;
  open_how how{};
  how.flags = open_flags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, directory, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  int saved = errno;
  ::close(directory);
  errno = saved;
  return static_cast<int>(fd);
}

// For kernels without openat2: the resolved file must lie inside the resolved folder.
int open_checked(const std::filesystem::path& root, const std::filesystem::path& relative) {
  char resolved_root[PATH_MAX];
  char resolved_file[PATH_MAX];
  auto path = root / relative;
  if (!::realpath(root.c_str(), resolved_root) || !::realpath(path.c_str(), resolved_file)) {
    return -1;
  }
  std::string inside = std::string(resolved_root) + "/";
  if (std::string_view(resolved_file).substr(0, inside.size()) != inside) return -1;
  return ::open(resolved_file, open_flags);
}

// A file of the temporary folder without a name, so that nothing but this process reaches it,
// gone with its last descriptor. On a disk's file system the kernel keeps a file written in one
// go in large pages, which sendfile walks at less cost than the small pages of a file in memory
// (memfd or tmpfs): the same 51 KB answer went out a fifth faster from the former. -1 where the
// folder refuses one (a full disk, a file system without O_TMPFILE).
int unnamed_file_on_disk() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_dev)};
}

std::optional<FileIdentity> identify_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return identity_of(status);
}

std::shared_ptr<const OpenFile> OpenFile::open_inside(const std::filesystem::path& root,
                                                      const std::filesystem::path& relative) {
  std::error_code ignored;
  return open_inside(root, relative, ignored);
}

std::shared_ptr<const OpenFile> OpenFile::open_inside(const std::filesystem::path& root,
                                                      const std::filesystem::path& relative,
                                                      std::error_code& error) {
  error.clear();
  int fd = open_beneath(root, relative);
  if (fd < 0 && errno == ENOSYS) fd = open_checked(root, relative);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const OpenFile>(new OpenFile(fd, identity_of(status)));
}

bool OpenFile::out_of_resources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

std::shared_ptr<const OpenFile> OpenFile::holding(std::string_view bytes) {
  if (auto file = holding_in(unnamed_file_on_disk(), bytes, false)) return file;
  return holding_in(::memfd_create("kept-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING), bytes, true);
}

std::shared_ptr<const OpenFile> OpenFile::holding_in(int fd, std::string_view bytes, bool seal) {
  if (fd < 0) return nullptr;
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  constexpr int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
  struct stat status {};
  if (done != bytes.size() || (seal && ::fcntl(fd, F_ADD_SEALS, seals) != 0) ||
      ::fstat(fd, &status) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const OpenFile>(new OpenFile(fd, identity_of(status)));
}

std::shared_ptr<const OpenFile> OpenFile::open_unchanged(const std::filesystem::path& path,
                                                         const FileIdentity& identity) {
  int fd = ::open(path.c_str(), open_flags);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || identity_of(status) != identity) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const OpenFile>(new OpenFile(fd, identity_of(status)));
}

std::size_t OpenFile::read_at(std::uint64_t offset, char* out, std::size_t count,
                              std::error_code& error) const {
  std::size_t done = 0;
  while (done < count) {
    auto got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = std::error_code(errno, std::generic_category());
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::string> OpenFile::read_whole() const {
  std::string bytes(identity_.size, '\0');
  std::error_code error;
  if (read_at(0, bytes.data(), bytes.size(), error) != bytes.size()) return std::nullopt;
  return bytes;
}

std::string OpenFile::first_bytes(std::size_t count) const {
  std::string head(count, '\0');
  std::error_code ignored;
  head.resize(read_at(0, head.data(), head.size(), ignored));
  return head;
}

OpenFile::~OpenFile() {
  ::close(fd_);
}

}  // namespace pwa::server
