#pragma once

// A file's bytes read from disk as they are sent, for files too large to keep in memory or
// worth handing to the kernel whole.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "pwa/server/reply.h"
#include "pwa/server/static_folder.h"

namespace pwa::server {

// One opened version of a file, shared by the answers that send it; each reads at its own
// offset, so they never disturb each other.
class OpenFile {
 public:
  // The regular file at `path`, or null when it cannot be opened as one.
  static std::shared_ptr<const OpenFile> open(const std::filesystem::path& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int descriptor() const { return fd_; }
  const FileIdentity& identity() const { return identity_; }

 private:
  OpenFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
  int fd_;
  FileIdentity identity_;
};

// The whole of `file` as a body. Its length is the length at opening; a file that shrinks
// while it is sent ends the answer with an error.
std::shared_ptr<BodyStream> file_stream(std::shared_ptr<const OpenFile> file);

// file_stream of the file at `path`, or null when it cannot be opened.
std::shared_ptr<BodyStream> open_file_stream(const std::filesystem::path& path);

}  // namespace pwa::server
