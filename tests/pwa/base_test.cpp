// Small pieces of pwa/base that the rest leans on: counted references and decimal text.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "pwa/base/ref.h"
#include "pwa/base/text.h"

namespace {

using pwa::make_ref;
using pwa::Ref;
using pwa::RefCounted;

// Counts its destructions, so that a test sees one that came too early, late or twice.
struct Tracked : RefCounted {
  explicit Tracked(int& destroyed_count, int given = 0)
      : destroyed(&destroyed_count), value(given) {}
  Tracked(const Tracked&) = default;
  ~Tracked() { ++*destroyed; }
  int* destroyed;
  int value;
};

TEST(Refs, TheObjectLivesUntilItsLastHolderLetsGoAndDiesOnce) {
  int destroyed = 0;
  {
    Ref<Tracked> first = make_ref<Tracked>(destroyed, 7);
    Ref<Tracked> second = first;
    Ref<Tracked> third;
    third = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from Ref is empty
    second = nullptr;
    EXPECT_EQ(destroyed, 0);
    // Held again from the bare object, as a context hands itself to its continuation.
    Ref<Tracked> again(third.get());
    third = nullptr;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(again->value, 7);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Refs, ACopyOfTheObjectHasItsOwnCount) {
  int destroyed = 0;
  {
    Ref<Tracked> original = make_ref<Tracked>(destroyed, 1);
    Ref<Tracked> copy = make_ref<Tracked>(*original);
    original = nullptr;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(copy->value, 1);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(DecimalText, WritesWholeNumbersAsToStringDoes) {
  EXPECT_EQ(pwa::decimal(0), "0");
  EXPECT_EQ(pwa::decimal(7), "7");
  EXPECT_EQ(pwa::decimal(-7), "-7");
  EXPECT_EQ(pwa::decimal(10), "10");
  EXPECT_EQ(pwa::decimal(-1200), "-1200");
  EXPECT_EQ(pwa::decimal(std::size_t{4294967295U}), "4294967295");
  EXPECT_EQ(pwa::decimal(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(pwa::decimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(pwa::decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

}  // namespace
