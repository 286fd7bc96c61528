#include "pwa/server/brotli.h"

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

namespace pwa::server {

std::optional<std::string> brotli_compressed(std::string_view data, int quality) {
  if (quality < brotli_min_quality || quality > brotli_max_quality) {
    throw std::invalid_argument("brotli quality must be 0 to 11, not " + std::to_string(quality));
  }
  // The encoder's bound holds for any input; 0 means the input is too large for one call.
  std::size_t capacity = BrotliEncoderMaxCompressedSize(data.size());
  if (capacity == 0) return std::nullopt;
  std::string out(capacity, '\0');
  std::size_t written = capacity;
  bool done = BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                                    &written, reinterpret_cast<std::uint8_t*>(out.data()));
  if (!done) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace pwa::server
