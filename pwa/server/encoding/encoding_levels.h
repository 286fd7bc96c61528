#pragma once

// The levels and sizes the compression layer works at, and why.

#include <cstddef>
#include <cstdint>

namespace pwa::server {

// The levels of kept answers: the smallest each encoder makes.
inline constexpr int kept_zlib_level = 9;
inline constexpr int kept_brotli_quality = 11;
// The brotli quality of bodies encoded per request. On the site's pages it makes bodies a quarter
// smaller than zlib's level 1 ("/": 974 bytes against 1,296) for some 50 µs more per page, less
// than those 300 bytes take on any visitor's line; quality 4 is larger and no faster, and the
// answer cache keeps a page's encoded answer, so the cost is paid once per thread and page.
inline constexpr int per_request_brotli_quality = 5;
// The levels of bodies encoded while they are sent, whose encoder each client holds while it
// reads: a zlib window of 8 KiB and a small hash (53 KB for a stream against 261 KB at zlib's
// defaults, bodies 4 % larger) and brotli's fastest quality in the same window (40 KB against
// 3.5 MB at quality 5 in 256 KiB).
inline constexpr int streamed_zlib_window_bits = 13;
inline constexpr int streamed_zlib_memory_level = 5;
inline constexpr int streamed_brotli_quality = 0;

// Kept encoded bodies from this size on are held in a file without a name (OpenFile::holding) and
// sent by the kernel from its pages, as the file they came from is; smaller ones stay in memory
// and are written from there, with the head in one call. On loopback at 64 connections a body
// written from memory goes faster than one sent from a file up to about this size (64 KB:
// 88k against 64k answers a second; 128 KB about even), and no slower past it, where copying
// it costs more CPU than the kernel's sending it from its pages.
inline constexpr std::size_t kept_as_file_size = 128 * 1024;

// Files up to this size are compressed whole, and the result kept; larger ones are compressed
// while they are sent.
inline constexpr std::uint64_t whole_compression_limit = 1024 * 1024;

// Whether an encoded body is made for one answer, or once and kept for every visitor.
enum class BodyUse { per_request, kept };

}  // namespace pwa::server
