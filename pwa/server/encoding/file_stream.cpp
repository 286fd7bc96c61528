#include "pwa/server/encoding/file_stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace pwa::server {

namespace {

// A file's bytes from its start, for a compressor.
class FileReader : public BodyStream {
 public:
  explicit FileReader(std::shared_ptr<const OpenFile> file) : file_(std::move(file)) {}

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    auto size = file_->identity().size;
    if (offset_ >= size) return 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - offset_));
    auto got = file_->read_at(offset_, out, want, error);
    if (error) return 0;
    // A file shorter than it was at opening ends the answer with an error.
    if (got == 0) {
      error = std::make_error_code(std::errc::io_error);
      return 0;
    }
    offset_ += got;
    return got;
  }

 private:
  std::shared_ptr<const OpenFile> file_;
  std::uint64_t offset_ = 0;
};

}  // namespace

StreamedBody file_stream(SharedFile file) {
  return std::make_shared<FileReader>(std::move(file));
}

}  // namespace pwa::server
