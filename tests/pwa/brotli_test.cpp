// The one-call brotli encoder: what it writes is what the reference decoder reads back.

#include "pwa/server/encoding/brotli.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/decompressed.h"

namespace {

using pwa::server::brotli_compressed;
using test_support::brotli_decompressed;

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
  // The window fits the input: 65,520 bytes is the most a 64 KiB one reaches back over.
  const std::string inputs[] = {"", "a", page, noise(65520), noise(65521), noise(100000)};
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
