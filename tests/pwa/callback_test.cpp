// The framework's callable: calls, copies kept in place or apart, and the lifetime of what a
// lambda captures.

#include "pwa/base/callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pwa::Callback;

// Checks calling, ownership of captures, behaviour after copies and moves, and equality. The tests
// share no state: each builds its own callbacks and looks at results, emptiness or a weak pointer.
// Page and the two free functions serve the comparison test, supplying targets that differ in
// object, lambda or address. An empty callback can be called too, and gives 0 where an int is due.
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
    // Moving the pointer in makes the closure its sole owner, so watch shows exactly how long the
    // closure lives; a copy left outside would keep the int alive past the block.
    Callback<int()> first = [captured = std::move(captured)] { return *captured; };
    Callback<int()> second = first;
    Callback<int()> third;
    third = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from callback is empty
    EXPECT_EQ(second(), 7);
    EXPECT_EQ(third(), 7);
    // third still holds the closure, so dropping this copy must not free the int; the block's end
    // does.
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
    // Assigns over a callback that already has a target, of another kind each time: at i = 2 the
    // index wraps to 0, so the string's lambda gives way to the int's and 5 is expected.
    assigned = callbacks[(i + 1) % callbacks.size()];
    EXPECT_EQ(assigned(), expected[(i + 1) % callbacks.size()]);
  }
}

struct Page {
  int selected = 0;
  void select(int id) { selected = id; }
  // The same lambda at every call, as a render makes it for each child.
  Callback<void(int)> on_select() {
    return [this](int id) { select(id); };
  }
  Callback<void(int)> on_select_twice() {
    return [this](int id) { select(2 * id); };
  }
};

void twice(int& n) {
  n *= 2;
}
void thrice(int& n) {
  n *= 3;
}

TEST(Callbacks, CompareEqualOnlyWhenTheyNameTheSameFunctionOfTheSameObject) {
  Page page, other_page;
  std::string text = "text";
  Callback<void(int)> kept_apart = [text](int) {};
  struct Case {
    const char* what;
    Callback<void(int)> a, b;
    bool equal;
  };
  const Case cases[] = {
      {"both empty", nullptr, nullptr, true},
      {"one empty", page.on_select(), nullptr, false},
      {"one lambda of one object, made twice", page.on_select(), page.on_select(), true},
      {"one lambda of two objects", page.on_select(), other_page.on_select(), false},
      {"two lambdas of one object", page.on_select(), page.on_select_twice(), false},
      {"copies of one kept apart", kept_apart, kept_apart, true},
      {"two kept apart alike", [text](int) {}, [text](int) {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
  Callback<void(int&)> free_function = &twice;
  // twice and thrice share a signature, so only their addresses can tell the callbacks apart.
  EXPECT_TRUE(free_function == Callback<void(int&)>(&twice));
  EXPECT_FALSE(free_function == Callback<void(int&)>(&thrice));
}

}  // namespace
