#include "pwa/server/encoding/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pwa/server/encoding/encoding_levels.h"

namespace pwa::server {

namespace {

// What a stream reads of its source at a time: each client's stream holds it while it reads.
constexpr std::size_t streamed_input_size = 16 * 1024;

// One compressor per thread and format, reset between answers: setting zlib's state up anew
// costs many times what compressing a page does.
class Deflater {
 public:
  Deflater(int window_bits, int level) : window_bits_(window_bits), level_(level) {
    ready_ = deflateInit2(&stream_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool matches(int window_bits, int level) const {
    return window_bits_ == window_bits && level_ == level;
  }
  // A stream ready for a new answer, or nullptr when zlib could not set one up.
  z_stream* fresh() {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return nullptr;
    return &stream_;
  }

 private:
  z_stream stream_{};
  int window_bits_;
  int level_;
  bool ready_ = false;
};

z_stream* thread_stream(int window_bits, int level) {
  thread_local std::vector<std::unique_ptr<Deflater>> deflaters;
  for (auto& deflater : deflaters) {
    if (deflater->matches(window_bits, level)) return deflater->fresh();
  }
  deflaters.push_back(std::make_unique<Deflater>(window_bits, level));
  return deflaters.back()->fresh();
}

// A compressor of its own per stream, since streams of one thread interleave; set up at the
// first read, so that an answer to HEAD, which reads nothing, costs none.
class DeflatingStream : public BodyStream {
 public:
  DeflatingStream(std::shared_ptr<BodyStream> source, int window_bits, int level)
      : source_(std::move(source)), window_bits_(window_bits), level_(level) {}
  DeflatingStream(const DeflatingStream&) = delete;
  DeflatingStream& operator=(const DeflatingStream&) = delete;
  ~DeflatingStream() override {
    if (ready_) deflateEnd(&stream_);
  }

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    if (finished_) return 0;
    if (!ready_) {
      if (deflateInit2(&stream_, level_, Z_DEFLATED, window_bits_, streamed_zlib_memory_level,
                       Z_DEFAULT_STRATEGY) != Z_OK) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return 0;
      }
      ready_ = true;
      input_.resize(streamed_input_size);
    }
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    auto given = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    stream_.avail_out = given;
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && !source_done_) {
        auto got = source_->read(input_.data(), input_.size(), error);
        if (error) return 0;
        source_done_ = got == 0;
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(got);
      }
      int result = deflate(&stream_, source_done_ ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        finished_ = true;
        break;
      }
      if (result != Z_OK && result != Z_BUF_ERROR) {
        error = std::make_error_code(std::errc::io_error);
        return 0;
      }
    }
    return given - stream_.avail_out;
  }

 private:
  std::shared_ptr<BodyStream> source_;
  int window_bits_;
  int level_;
  std::vector<char> input_;
  z_stream stream_{};
  bool ready_ = false;
  bool source_done_ = false;
  bool finished_ = false;
};

}  // namespace

std::optional<std::string> deflate_bytes(std::string_view data, int window_bits, int level) {
  z_stream* compressor = thread_stream(window_bits, level);
  if (!compressor) return std::nullopt;
  z_stream& stream = *compressor;
  std::string out;
  constexpr std::size_t chunk = 1u << 30;  // zlib counts in uInt
  char buffer[16384];
  int result = Z_OK;
  std::size_t offset = 0;
  do {
    std::size_t take = std::min(chunk, data.size() - offset);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
    stream.avail_in = static_cast<uInt>(take);
    offset += take;
    int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) break;
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (result != Z_STREAM_ERROR && offset < data.size());
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<std::string> gzip_compressed(std::string_view data, int level) {
  return deflate_bytes(data, gzip_window_bits, level);
}

StreamedBody deflating_stream(StreamedBody source, int window_bits, int level) {
  return std::make_shared<DeflatingStream>(std::move(source), window_bits, level);
}

}  // namespace pwa::server
