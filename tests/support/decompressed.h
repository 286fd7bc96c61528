#pragma once

// Compressed bytes read back with the reference decoders (zlib, brotli's own), so that what the
// code under test writes is checked by code it does not share.

#include <brotli/decode.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// `window_bits` as zlib takes them: 16 + 15 for gzip, 15 for zlib, -15 for raw DEFLATE.
inline std::optional<std::string> inflate_bytes(std::string_view data, int window_bits) {
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[4096];
  int result;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  } while (result == Z_OK);
  inflateEnd(&stream);
  if (result != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
  return out;
}

inline std::optional<std::string> brotli_decompressed(std::string_view data) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::size_t available_in = data.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  std::string out;
  BrotliDecoderResult result;
  do {
    std::uint8_t buffer[4096];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(decoder);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

}  // namespace test_support
