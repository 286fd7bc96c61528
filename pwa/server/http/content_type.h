#pragma once

// Media types for answers: by a file's extension, or sniffed from the first bytes of a body the
// way browsers sniff it, for answers whose type nobody named.

#include <cstddef>
#include <string_view>

namespace pwa::server {

// The media type for the extension of `path`'s last segment, compared without case; "" when
// the extension is unknown or there is none.
std::string_view content_type_for_path(std::string_view path);

// How much of a body the sniffing looks at, as browsers do.
inline constexpr std::size_t sniffed_length = 512;

// The media type that the first sniffed_length bytes of `data` show: markup, images, audio, fonts,
// archives and WebAssembly by their signatures, then text or, for binary bytes,
// "application/octet-stream". Empty data is text.
std::string_view sniff_content_type(std::string_view data);

// Whether a body of `content_type` (parameters allowed) gets smaller when compressed, as a
// server's list of types to compress decides it: no for pictures other than SVG, icons and
// bitmaps, for audio, video, the compressed font formats and archives, whose bytes are packed
// already; yes for text, scripts, JSON, XML, WebAssembly, uncompressed fonts and anything
// unknown.
bool shrinks_when_compressed(std::string_view content_type);

}  // namespace pwa::server
