#pragma once

// A file opened once and shared by every answer that sends it: each sender keeps its own
// offset, so they never disturb each other, and the kernel sends the bytes from its cache.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

class OpenFile {
 public:
  // The regular file at `relative` inside the folder `root`, or null when there is none or
  // when reaching it would leave the folder (by "..", an absolute path or a symbolic link that
  // points outside); links that stay inside are followed.
  static std::shared_ptr<const OpenFile> open_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative);
  // The same, and with null `error` tells why: out_of_resources when the process or the system
  // has no descriptor or memory left, which says nothing of whether the file is there.
  static std::shared_ptr<const OpenFile> open_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative,
                                                     std::error_code& error);
  // Whether `error` (an errno value) means the process or the system is out of descriptors or
  // memory: a passing state, not an answer about the file.
  static bool out_of_resources(int error);
  // A file without a name holding `bytes`, for bytes made once and then sent often: the kernel
  // sends them from its pages, as it does any file, with no copy per answer. It lies in the
  // temporary folder, where only this process can reach it, or else in memory, sealed so that
  // the bytes stay as they are. Null when the kernel refuses both.
  static std::shared_ptr<const OpenFile> holding(std::string_view bytes);
  // The regular file at `path`, links followed, while it is still the version `identity` names;
  // null when it changed, went, or cannot be opened now.
  static std::shared_ptr<const OpenFile> open_unchanged(const std::filesystem::path& path,
                                                        const FileIdentity& identity);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int descriptor() const { return fd_; }
  // Reads up to `count` bytes from `offset` into `out`, going on after a signal or a short
  // read; fewer only at the end of the file or when a read fails, which sets `error`. Every
  // reader of a file's bytes reads through here.
  std::size_t read_at(std::uint64_t offset, char* out, std::size_t count,
                      std::error_code& error) const;
  // The whole file as its identity tells its size, or nothing when fewer bytes can be read.
  std::optional<std::string> read_whole() const;
  // Up to `count` bytes from the start, fewer when the file is shorter or cannot be read: what
  // a type is told from when the name does not tell it.
  std::string first_bytes(std::size_t count) const;
  const FileIdentity& identity() const { return identity_; }

 private:
  OpenFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
  // Takes `fd`, closed when it fails.
  static std::shared_ptr<const OpenFile> holding_in(int fd, std::string_view bytes, bool seal);
  int fd_;
  FileIdentity identity_;
};

}  // namespace pwa::server
