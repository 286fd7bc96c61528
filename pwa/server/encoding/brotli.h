#pragma once

// Brotli (RFC 7932): a whole body in one call, for bodies compressed at once (the static copy's
// siblings, the kept answers, pages), and a stream that encodes another while it is sent.

#include <brotli/encode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/server/http/answer.h"

namespace pwa::server {

inline constexpr int brotli_min_quality = 0;
inline constexpr int brotli_max_quality = 11;

// `data` as one brotli stream at `quality` (0 fastest to 11 smallest; anything else throws
// std::invalid_argument) in the smallest window that holds it, from 64 KiB to the encoder's
// default 4 MiB, which every decoder takes; nothing when the encoder fails (input beyond what
// it can take in one call).
std::optional<std::string> brotli_compressed(std::string_view data, int quality);

// The bytes of `source` as one brotli stream at `quality` (0 to 11, else
// std::invalid_argument), encoded as they are read. The encoder is set up at the first read,
// so an answer to HEAD, which reads nothing, costs none.
class BrotliStream : public BodyStream {
 public:
  BrotliStream(std::shared_ptr<BodyStream> source, int quality);
  ~BrotliStream() override;
  BrotliStream(const BrotliStream&) = delete;
  BrotliStream& operator=(const BrotliStream&) = delete;

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override;

 private:
  std::shared_ptr<BodyStream> source_;
  int quality_;
  BrotliEncoderState* encoder_ = nullptr;
  std::vector<char> input_;
  const std::uint8_t* next_in_ = nullptr;
  std::size_t available_in_ = 0;
  bool source_done_ = false;
  bool finished_ = false;
};

}  // namespace pwa::server
