/*
 * Maps an encoding name to brotli or zlib with the matching level and window; any name other than
 * "br" goes to zlib, and any of those other than "gzip" gives raw DEFLATE.
 */
#include "pwa/server/encoding/encoders.h"

#include <memory>

#include "pwa/server/encoding/brotli.h"
#include "pwa/server/encoding/zlib.h"

namespace pwa::server {

namespace {

int window_bits(std::string_view encoding) {
  return encoding == "gzip" ? gzip_window_bits : raw_deflate_window_bits;
}

// zlib reads 16 plus the window bits as a gzip wrapper and negative bits as raw DEFLATE: 12 would
// become 28 or -12.
int streamed_window_bits(std::string_view encoding) {
  return encoding == "gzip" ? 16 + streamed_zlib_window_bits : -streamed_zlib_window_bits;
}

}  // namespace

int level_for(std::string_view encoding, BodyUse use, int zlib_level) {
  bool kept = use == BodyUse::kept;
  if (encoding == "br") return kept ? kept_brotli_quality : per_request_brotli_quality;
  return kept ? kept_zlib_level : zlib_level;
}

std::optional<std::string> encoded_bytes(std::string_view data, std::string_view encoding,
                                         int level) {
  if (encoding == "br") return brotli_compressed(data, level);
  return deflate_bytes(data, window_bits(encoding), level);
}

StreamedBody encoding_stream(StreamedBody source, std::string_view encoding, int zlib_level) {
  if (encoding == "br") {
    // Brotli streams use their own fixed quality, so zlib_level has no effect here.
    return std::make_shared<BrotliStream>(std::move(source), streamed_brotli_quality);
  }
  return deflating_stream(std::move(source), streamed_window_bits(encoding), zlib_level);
}

}  // namespace pwa::server
