// The one-call brotli encoder: what it writes is what the reference decoder reads back.

#include "pwa/server/brotli.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using pwa::server::brotli_compressed;

std::optional<std::string> brotli_decompressed(const std::string& data) {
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

// Bytes that compress poorly, so that a bound too tight for them would show.
std::string noise(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t state = 2463534242u;
  for (auto& c : text) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state);
  }
  return text;
}

TEST(BrotliCompressed, ReadsBackAsTheSameBytesAtEveryQuality) {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<div class=\"block\">Welcome to my website!</div>\n";
  const std::string inputs[] = {"", "a", page, noise(100000)};
  for (int quality : {0, 5, 11}) {
    for (const auto& input : inputs) {
      auto compressed = brotli_compressed(input, quality);
      ASSERT_TRUE(compressed) << "quality " << quality << ", " << input.size() << " bytes";
      EXPECT_EQ(brotli_decompressed(*compressed), input)
          << "quality " << quality << ", " << input.size() << " bytes";
    }
  }
}

TEST(BrotliCompressed, TheHighestQualityIsTheSmallest) {
  std::string page;
  for (int i = 0; i < 500; ++i) page += "<p>entry " + std::to_string(i * 7919 % 1000) + "</p>\n";
  auto fastest = brotli_compressed(page, 0);
  auto smallest = brotli_compressed(page, 11);
  ASSERT_TRUE(fastest && smallest);
  EXPECT_LT(smallest->size(), fastest->size());
  EXPECT_LT(smallest->size(), page.size() / 5);
}

TEST(BrotliCompressed, RefusesAQualityOutsideZeroToEleven) {
  EXPECT_THROW(brotli_compressed("x", -1), std::invalid_argument);
  EXPECT_THROW(brotli_compressed("x", 12), std::invalid_argument);
}

}  // namespace
