#include "pwa/server/encoding/brotli.h"

#include <cstdint>
#include <stdexcept>

namespace pwa::server {

namespace {

void check_quality(int quality) {
  if (quality < brotli_min_quality || quality > brotli_max_quality) {
    throw std::invalid_argument("brotli quality must be 0 to 11, not " + std::to_string(quality));
  }
}

// A stream's window. Each client's encoder holds its own, with tables that grow with it and with
// the quality: 8 KiB at quality 0 or 1 keeps one to about 40 KB, where 256 KiB at quality 5 took
// 3.5 MB, so that a few hundred readers that stall cost megabytes, not a gigabyte.
constexpr int stream_window_bits = 13;

// The smallest window from 64 KiB to the default 4 MiB that holds all of `size` bytes. A
// window beyond the body finds nothing more, but the encoder's working memory grows with it:
// a 125 KiB module takes 10 MiB at quality 5 in the default window and 2.5 MiB in 256 KiB, for
// the same bytes out.
int window_bits_for(std::size_t size) {
  int bits = 16;
  // A window of n bits reaches back 2^n - 16 bytes.
  while (bits < BROTLI_DEFAULT_WINDOW && (std::size_t{1} << bits) - 16 < size) ++bits;
  return bits;
}

}  // namespace

std::optional<std::string> brotli_compressed(std::string_view data, int quality) {
  check_quality(quality);
  // The encoder's bound holds for any input; 0 means the input is too large for one call.
  std::size_t capacity = BrotliEncoderMaxCompressedSize(data.size());
  if (capacity == 0) return std::nullopt;
  std::string out(capacity, '\0');
  std::size_t written = capacity;
  bool done = BrotliEncoderCompress(quality, window_bits_for(data.size()), BROTLI_MODE_GENERIC,
                                    data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                                    &written, reinterpret_cast<std::uint8_t*>(out.data()));
  if (!done) return std::nullopt;
  out.resize(written);
  return out;
}

BrotliStream::BrotliStream(std::shared_ptr<BodyStream> source, int quality)
    : source_(std::move(source)), quality_(quality) {
  check_quality(quality);
}

BrotliStream::~BrotliStream() {
  if (encoder_) BrotliEncoderDestroyInstance(encoder_);
}

std::size_t BrotliStream::read(char* out, std::size_t capacity, std::error_code& error) {
  if (finished_) return 0;
  if (!encoder_) {
    encoder_ = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    if (!encoder_) {
      error = std::make_error_code(std::errc::not_enough_memory);
      return 0;
    }
    BrotliEncoderSetParameter(encoder_, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality_));
    BrotliEncoderSetParameter(encoder_, BROTLI_PARAM_LGWIN, stream_window_bits);
    input_.resize(16 * 1024);
  }
  auto* next_out = reinterpret_cast<std::uint8_t*>(out);
  std::size_t available_out = capacity;
  while (available_out > 0) {
    if (available_in_ == 0 && !source_done_) {
      auto got = source_->read(input_.data(), input_.size(), error);
      if (error) return 0;
      source_done_ = got == 0;
      next_in_ = reinterpret_cast<const std::uint8_t*>(input_.data());
      available_in_ = got;
    }
    auto operation = source_done_ ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
    if (!BrotliEncoderCompressStream(encoder_, operation, &available_in_, &next_in_, &available_out,
                                     &next_out, nullptr)) {
      error = std::make_error_code(std::errc::io_error);
      return 0;
    }
    if (BrotliEncoderIsFinished(encoder_)) {
      finished_ = true;
      break;
    }
  }
  return capacity - available_out;
}

}  // namespace pwa::server
