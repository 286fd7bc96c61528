// Element trees: filtering of lists, class lists and equality.

#include <gtest/gtest.h>

#include <map>

#include "pwa/component.h"
#include "pwa/node.h"

namespace {

using namespace pwa;

// A component with one configured field and one that is plain state. Only Ilabel is listed in
// configuration(), which is why the tests below expect comparison and take_configuration to look
// at the label and pass over clicks.
struct Labelled final : ComponentOf<Labelled> {
  std::string Ilabel;
  int clicks = 0;  // state
  static auto configuration() { return fields(&Labelled::Ilabel); }
  Node render() override { return p().text(Ilabel); }
};

TEST(ElementLists, EmptyEntriesConditionsAndRangesAreFlattenedInOrder) {
  std::vector<int> numbers = {1, 2, 3};
  // Inserted out of order on purpose: std::map iterates by key, so the range must give a, b, c.
  std::map<std::string, int> by_name = {{"b", 2}, {"a", 1}, {"c", 3}};
  // The empty nodes and the false condition add nothing, while the ranges and the group are
  // spliced in place: 1 + 1 + 3 + 3 + 1 gives nine texts. For a vector the callback receives the
  // index and the item, for a map the key and the value.
  auto list = nodes(Node(), text("first"), when(false, text("hidden")), when(true, text("shown")),
                    range(numbers, [](std::size_t, int n) { return text(std::to_string(n)); }),
                    range(by_name, [](const std::string& key, int) { return text(key); }),
                    group({Node(), text("last")}));
  std::vector<std::string> texts;
  for (const auto& node : list) texts.push_back(node.text());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"first", "shown", "1", "2", "3", "a", "b", "c", "last"}));
}

TEST(ElementLists, AListHeldElsewhereIsCopiedIntoEachElementAndAFreshOneMovedIn) {
  std::vector<int> numbers = {1, 2, 3};
  auto numbered = [](std::size_t, int n) { return text(std::to_string(n)); };
  Node shared = range(numbers, numbered);
  // The named list is used in two elements and must still hold its three children afterwards. The
  // second element has one text of its own before them, hence four.
  Node first = ul().body(shared);
  Node second = ul().body(text("0"), shared);
  Node fresh = ul().body(range(numbers, numbered));
  EXPECT_EQ(shared.children().size(), 3u);
  EXPECT_EQ(first.children().size(), 3u);
  EXPECT_EQ(second.children().size(), 4u);
  // A list passed as a temporary must give the same tree as one passed by name.
  EXPECT_EQ(fresh, first);
}

TEST(ElementLists, ALazyConditionBuildsNothingWhileFalse) {
  bool built = false;
  // Passing a callable defers the work. With a node as the argument, C++ would build it before
  // when() was even entered.
  auto node = when(false, [&] {
    built = true;
    return text("x");
  });
  EXPECT_TRUE(node.empty());
  EXPECT_FALSE(built);
}

TEST(ClassLists, AppendKeepsOrderAndSkipsEmptyText) {
  std::string list;
  // An empty name must add no separator, neither at the start of an empty list nor after "a". Text
  // that already holds a blank goes in as it stands.
  append_class(list, "");
  EXPECT_EQ(list, "");
  append_class(list, "a");
  append_class(list, "");
  append_class(list, "b c");
  EXPECT_EQ(list, "a b c");
}

TEST(Elements, ClassesSplitAtBlanksAndKeepTheirOrder) {
  // Leading, doubled and trailing blanks vanish, and the names from separate calls are joined by
  // single blanks.
  Node node = div().cls("block").cls("").cls(" leftbarblock  a ");
  EXPECT_EQ(node.classes(), "block leftbarblock a");
}

TEST(Elements, AStyleSetAgainKeepsItsPlace) {
  Node node = div().style("display", "none").style("width", "1px").style("display", "block");
  // The third call replaces the first entry instead of adding one, so two styles remain and
  // "display" is still at index 0. The ASSERT protects that indexing.
  ASSERT_EQ(node.styles().size(), 2u);
  EXPECT_EQ(node.styles()[0], (Style{"display", "block"}));
}

TEST(Equality, ComparesWhatATreeShows) {
  EXPECT_EQ(Node(div().cls("a").text("x")), Node(div().cls("a").text("x")));
  EXPECT_NE(Node(div().cls("a").text("x")), Node(div().cls("a").text("y")));
  EXPECT_NE(Node(div().style("display", "none")), Node(div().style("display", "block")));
  // Even an empty click handler makes an element differ from one without any.
  EXPECT_NE(Node(div().on_click({})), Node(div()));

  Labelled one;
  one.Ilabel = "one";
  Labelled other = one;
  other.clicks = 5;  // state doesn't count
  EXPECT_EQ(Node(one), Node(other));
  other.Ilabel = "two";
  EXPECT_NE(Node(one), Node(other));
}

TEST(Configuration, TakingItCopiesConfigurationAndLeavesState) {
  Labelled mounted;
  mounted.Ilabel = "old";
  mounted.clicks = 3;
  Labelled fresh;
  fresh.Ilabel = "new";
  // The result tells whether anything changed: true while the labels differ, false on the second
  // call, when both are "new". Since fresh has zero clicks, the 3 that remains shows that state
  // wasn't copied.
  EXPECT_TRUE(mounted.take_configuration(fresh));
  EXPECT_EQ(mounted.Ilabel, "new");
  EXPECT_EQ(mounted.clicks, 3);
  EXPECT_FALSE(mounted.take_configuration(fresh));
}

TEST(Components, ATreeHoldsItsOwnCopy) {
  Labelled original;
  original.Ilabel = "a";
  Node node = original;
  original.Ilabel = "b";
  // The cast below is unchecked, so the kind is asserted first.
  ASSERT_TRUE(node.is(Node::Kind::component));
  EXPECT_EQ(static_cast<Labelled&>(*node.component()).Ilabel, "a");
}

// Counts the copies alive, so that a test sees each one destroyed exactly once.
struct Counted final : ComponentOf<Counted> {
  static inline int alive = 0;
  std::string Ilabel;
  Counted() { ++alive; }
  // Written out because an implicit copy constructor would skip the increment while the destructor
  // still decremented, and the count would fall below zero.
  Counted(const Counted& other) : ComponentOf(other), Ilabel(other.Ilabel) { ++alive; }
  ~Counted() override { --alive; }
  Node render() override { return p().text(Ilabel); }
};

TEST(Components, ANodesCopyLivesWhileANodeHoldsItAndDiesOnce) {
  Counted::alive = 0;
  {
    Counted original;
    original.Ilabel = "a";
    Node node = original;
    Node copy = node;
    EXPECT_EQ(copy.component(), node.component()) << "copies of a node share its component";
    // The two are the original and the one copy that both nodes share.
    EXPECT_EQ(Counted::alive, 2);

    // A keyed copy of a node that others hold is a tree of its own, with its own copy.
    Node keyed = node.with_key("k");
    EXPECT_EQ(keyed.key(), "k");
    EXPECT_EQ(node.key(), "");
    EXPECT_NE(keyed.component(), node.component());
    EXPECT_EQ(static_cast<Counted&>(*keyed.component()).Ilabel, "a");
    // The original, the shared copy and the keyed node's own copy make three.
    EXPECT_EQ(Counted::alive, 3);

    node = Node();
    EXPECT_EQ(Counted::alive, 3) << "the copy still holds it";
    copy = Node();
    // With its last holder gone the shared copy dies, leaving the original and the keyed one.
    // Those end with the inner block, so the final count can be taken after it.
    EXPECT_EQ(Counted::alive, 2);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(Keys, AKeyedRangeKeysEachItemAndLeavesSharedNodesAlone) {
  struct Post {
    int id;
    std::string title;
  };
  std::vector<Post> posts = {{7, "a"}, {9, "b"}};
  Node shared = p().text("shared");
  // The first callback supplies the key and the second builds the node, so the integer ids 7 and 9
  // become the keys "7" and "9".
  auto list = nodes(range(
      posts, [](const Post& post) { return post.id; },
      [&](std::size_t i, const Post& post) {
        // The first item hands back a node that is also held outside, to show that keying it
        // doesn't reach the outer one.
        return i == 0 ? shared : Node(p().text(post.title));
      }));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key(), "7");
  EXPECT_EQ(list[1].key(), "9");
  EXPECT_EQ(shared.key(), "");  // a node held elsewhere is copied, not keyed in place
  EXPECT_EQ(Node(li().key("x")).key(), "x");
  EXPECT_NE(Node(li().key("x")), Node(li().key("y")));
}

}  // namespace
