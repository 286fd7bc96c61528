#include "pwa/server/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pwa::server {

namespace {

class FileStream : public BodyStream {
 public:
  FileStream(int fd, std::uint64_t size) : fd_(fd), left_(size), size_(size) {}
  ~FileStream() override { ::close(fd_); }

  std::optional<std::uint64_t> size() const override { return size_; }
  int descriptor() const override { return fd_; }

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    if (left_ == 0) return 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left_));
    while (true) {
      auto got = ::read(fd_, out, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::error_code(errno, std::generic_category());
        return 0;
      }
      if (got == 0) {
        error = std::make_error_code(std::errc::io_error);  // shorter than announced
        return 0;
      }
      left_ -= static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_;
  std::uint64_t left_;
  std::uint64_t size_;
};

}  // namespace

std::shared_ptr<BodyStream> open_file_stream(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<FileStream>(fd, static_cast<std::uint64_t>(status.st_size));
}

}  // namespace pwa::server
