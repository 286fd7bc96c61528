#include "pwa/server/file_stream.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pwa::server {

namespace {

class FileStream : public BodyStream {
 public:
  explicit FileStream(std::shared_ptr<const OpenFile> file)
      : file_(std::move(file)), size_(file_->identity().size) {}

  std::optional<std::uint64_t> size() const override { return size_; }

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    if (offset_ >= size_) return 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - offset_));
    while (true) {
      auto got = ::pread(file_->descriptor(), out, want, static_cast<off_t>(offset_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::error_code(errno, std::generic_category());
        return 0;
      }
      if (got == 0) {
        error = std::make_error_code(std::errc::io_error);  // shorter than announced
        return 0;
      }
      offset_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
  }

  bool sends_itself() const override { return true; }

  long send_to(int socket, std::size_t most) override {
    if (offset_ >= size_) return 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(most, size_ - offset_));
    auto offset = static_cast<off_t>(offset_);
    auto sent = ::sendfile(socket, file_->descriptor(), &offset, want);
    if (sent == 0) {
      errno = EIO;  // the file shrank
      return -1;
    }
    if (sent > 0) offset_ += static_cast<std::uint64_t>(sent);
    return sent;
  }

 private:
  std::shared_ptr<const OpenFile> file_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
};

}  // namespace

std::shared_ptr<const OpenFile> OpenFile::open(const std::filesystem::path& path) {
  // Opened without waiting, so that a FIFO put into the folder cannot hold a thread.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const OpenFile>(new OpenFile(fd, identity_of(status)));
}

OpenFile::~OpenFile() {
  ::close(fd_);
}

std::shared_ptr<BodyStream> file_stream(std::shared_ptr<const OpenFile> file) {
  return std::make_shared<FileStream>(std::move(file));
}

std::shared_ptr<BodyStream> open_file_stream(const std::filesystem::path& path) {
  auto file = OpenFile::open(path);
  return file ? file_stream(std::move(file)) : nullptr;
}

}  // namespace pwa::server
