// The framework's callable: calls, copies kept in place or apart, and the lifetime of what a
// lambda captures.

#include "pwa/base/callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TEST(Callbacks, KeptInPlaceOrApartTheyCallTheSameAfterCopiesAndMoves) {
  struct Wide {
    long a, b, c;  // too wide to be kept in place
  };
  Wide wide{1, 2, 3};
  std::string text = "text";
  std::vector<Callback<long()>> callbacks = {
      [n = 5] { return static_cast<long>(n); },
      [wide] { return wide.a + wide.b + wide.c; },
      [text] { return static_cast<long>(text.size()); },
  };
  const std::vector<long> expected = {5, 6, 4};
  for (std::size_t i = 0; i < callbacks.size(); ++i) {
    Callback<long()> copy = callbacks[i];
    Callback<long()> moved = std::move(copy);
    Callback<long()> assigned;
    assigned = moved;
    EXPECT_EQ(callbacks[i](), expected[i]);
    EXPECT_EQ(moved(), expected[i]);
    EXPECT_EQ(assigned(), expected[i]);
    assigned = callbacks[(i + 1) % callbacks.size()];
    EXPECT_EQ(assigned(), expected[(i + 1) % callbacks.size()]);
  }
}

}  // namespace
