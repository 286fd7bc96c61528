// The framework's callable: calls, shared copies and the lifetime of what a lambda captures.

#include "pwa/callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pwa::Callback;

TEST(Callbacks, CallTheirLambdaAndAnEmptyOneDoesNothing) {
  Callback<int(int, const std::string&)> add = [](int n, const std::string& s) {
    return n + static_cast<int>(s.size());
  };
  EXPECT_EQ(add(1, "abc"), 4);
  Callback<int(int, const std::string&)> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty(1, "abc"), 0);
  Callback<void()> none = nullptr;
  none();
}

TEST(Callbacks, CapturesLiveAsLongAsTheLastCopyAndAreDestroyedOnce) {
  auto captured = std::make_shared<int>(7);
  std::weak_ptr<int> watch = captured;
  {
    Callback<int()> first = [captured = std::move(captured)] { return *captured; };
    Callback<int()> second = first;
    Callback<int()> third;
    third = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from callback is empty
    EXPECT_EQ(second(), 7);
    EXPECT_EQ(third(), 7);
    second = nullptr;
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(watch.use_count(), 1);  // shared, not copied
  }
  EXPECT_TRUE(watch.expired());
}

TEST(Callbacks, CopiesShareTheLambdaAndItsState) {
  Callback<int()> count = [n = 0]() mutable { return ++n; };
  Callback<int()> copy = count;
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(copy(), 2);
}

}  // namespace
