#pragma once

// zlib's two encodings, gzip and raw DEFLATE: bodies encoded whole, at any level, and a stream
// encoded while it is sent.

#include <optional>
#include <string>
#include <string_view>

#include "pwa/server/http/answer_body.h"

namespace pwa::server {

// 16 + 15 asks zlib for the gzip wrapper, -15 for a bare DEFLATE stream; both use a 32 KiB window.
inline constexpr int gzip_window_bits = 16 + 15;
inline constexpr int raw_deflate_window_bits = -15;

// `data` encoded whole in `window_bits`' format at zlib `level`; nothing when zlib fails.
std::optional<std::string> deflate_bytes(std::string_view data, int window_bits, int level);

// `data` as one gzip stream at zlib `level`, for bodies compressed once and kept; nothing when
// zlib fails.
std::optional<std::string> gzip_compressed(std::string_view data, int level);

// `source` encoded while it is read, in `window_bits`' format at zlib `level`, with the small
// memory level of a body each client holds.
StreamedBody deflating_stream(StreamedBody source, int window_bits, int level);

}  // namespace pwa::server
