// What an update renders: the component whose handler ran, the readers of what changed, and a
// child only when its configuration changed. Counted in renders and DOM writes over a list of
// 1,000 keyed rows, as a large page holds them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/event.h"
#include "pwa/selection.h"
#include "pwa/testing/fake_browser.h"
#include "tests/support/server_html.h"

namespace {

using namespace pwa;
using pwa::testing::FakeBrowser;

// Drives small component pages through a fake browser and checks which components render and which
// DOM edits follow from one change. The UpdateModel tests share a fixture with a keyed list of
// 1,000 rows; its click helper restarts the counts right before clicking, so the figures read
// afterwards belong to that click alone. Rows reach back into their list through callbacks and a
// pointer to its selection. The later tests set up their own app and browser, for freed rows, an
// observed state key and server markup.
int row_renders = 0;

// A row that holds its list's handlers and asks the list's selection about its own id.
struct ListRow final : ComponentOf<ListRow> {
  std::uint32_t Iid = 0;
  std::string Ilabel;
  // Points into the list that built the row, so the list must outlive it. The pointer stays equal
  // when the selection changes, so a pick isn't a change of configuration.
  const Selection<std::uint32_t>* Iselection = nullptr;
  Callback<void(std::uint32_t)> Ion_pick;
  Callback<void(std::uint32_t)> Ion_drop;
  static auto configuration() {
    // These fields are what a list render compares to decide whether the row renders again. A
    // value that render() shows but that is missing here could change without the row showing it.
    return fields(&ListRow::Iid, &ListRow::Ilabel, &ListRow::Iselection, &ListRow::Ion_pick,
                  &ListRow::Ion_drop);
  }
  Node render() override {
    ++row_renders;
    return li()
        .cls(Iselection->is(Iid) ? "picked" : "")
        .body(a().cls("pick").text(Ilabel).on_click([this](Context&, Event&) { Ion_pick(Iid); }),
              a().cls("drop").text("x").on_click([this](Context&, Event&) { Ion_drop(Iid); }));
  }
};

// The way out: a row that renders with every render of its list.
struct EagerRow final : ComponentOf<EagerRow> {
  static constexpr auto rerender = Rerender::with_every_parent_render;
  std::string Ilabel;
  static auto configuration() { return fields(&EagerRow::Ilabel); }
  Node render() override {
    ++row_renders;
    return li().text(Ilabel);
  }
};

struct List final : ComponentOf<List> {
  struct Item {
    std::uint32_t id;
    std::string label;
  };
  std::vector<Item> items;
  Selection<std::uint32_t> picked;  // 0: none
  bool eager = false;
  int renders = 0;

  List() {
    // Ids run from 1 to 1000, so 0 is free to mean no selection. Until a row is dropped, index n
    // holds id n + 1: index 4 is id 5, "row 5".
    for (std::uint32_t id = 1; id <= 1000; ++id) items.push_back({id, "row " + std::to_string(id)});
  }
  // Called from a row's handler, which by itself doesn't render the list, so the list asks for its
  // own render. An unknown id removes nothing but still asks for one.
  void drop(std::uint32_t id) {
    std::erase_if(items, [id](const Item& item) { return item.id == id; });
    invalidate();
  }
  Node render() override {
    ++renders;
    // The handlers here are the list's own, so the list renders after them without invalidate().
    // items[3] is the row with id 4.
    return div().body(
        elem("button").id("relabel").on_click([this](Context&, Event&) { items[3].label += "!"; }),
        elem("button").id("same").on_click([](Context&, Event&) {}),
        ul().body(range(
            items, [](const Item& item) { return item.id; },
            [this](std::size_t, const Item& item) -> Node {
              if (eager) {
                EagerRow row;
                row.Ilabel = item.label;
                return row;
              }
              ListRow row;
              row.Iid = item.id;
              row.Ilabel = item.label;
              row.Iselection = &picked;
              // Each list render assigns new lambdas, yet they must compare equal to those the
              // mounted row holds, or one relabel would render all the rows. They capture just the
              // list's address, which stays the same between renders.
              row.Ion_pick = [this](std::uint32_t id) { picked.select(id); };
              row.Ion_drop = [this](std::uint32_t id) { drop(id); };
              return row;
            })));
  }
};

class UpdateModel : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.route("/", List{});
    browser_.open(app_, "/");
  }
  List& list() { return static_cast<List&>(*browser_.engine().page()); }
  // Clicks and counts what the click rendered and wrote.
  void click(std::string_view selector, std::size_t index = 0) {
    auto found = browser_.find_all(selector);
    ASSERT_GT(found.size(), index) << selector;
    row_renders = 0;
    // The list's count keeps growing, so its value is noted here and subtracted in list_renders();
    // the global row count simply restarts at 0.
    list_renders_before_ = list().renders;
    browser_.reset_writes();
    browser_.click(found[index]);
  }
  int list_renders() { return list().renders - list_renders_before_; }
  int class_writes() {
    return browser_.writes(FakeBrowser::DomEdit::set_attribute, "class") +
           browser_.writes(FakeBrowser::DomEdit::remove_attribute, "class");
  }

  App app_;
  FakeBrowser browser_;
  int list_renders_before_ = 0;
};

TEST_F(UpdateModel, PickingARowRendersTheRowsWhoseAnswerChangedAndNotTheList) {
  // Index 4 is id 5. That row is both the component whose handler ran and a reader whose answer
  // changed, and still renders once.
  click("a.pick", 4);
  EXPECT_TRUE(browser_.find_all("li")[4]->has_class("picked"));
  EXPECT_EQ(list_renders(), 0);
  EXPECT_EQ(row_renders, 1);
  EXPECT_EQ(class_writes(), 1);

  click("a.pick", 7);
  EXPECT_FALSE(browser_.find_all("li")[4]->has_class("picked"));
  EXPECT_TRUE(browser_.find_all("li")[7]->has_class("picked"));
  EXPECT_EQ(list_renders(), 0);
  EXPECT_EQ(row_renders, 2) << "the one picked before and the one picked now";
  EXPECT_EQ(class_writes(), 2);

  click("a.pick", 7);  // picked already
  EXPECT_EQ(row_renders, 1) << "the clicked row's own handler, nothing else";
  EXPECT_EQ(class_writes(), 0);
}

TEST_F(UpdateModel, AListRenderRendersOnlyTheRowWhoseConfigurationChanged) {
  click("#relabel");
  EXPECT_EQ(list_renders(), 1);
  EXPECT_EQ(row_renders, 1) << "rows holding the list's handlers compare equal";
  EXPECT_EQ(browser_.find_all("li")[3]->inner_text(), "row 4!x");
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text), 1);

  click("#same");
  EXPECT_EQ(list_renders(), 1);
  EXPECT_EQ(row_renders, 0);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text) + class_writes(), 0);
}

TEST_F(UpdateModel, ARowsHandlerThatChangesTheListRendersItThroughInvalidate) {
  // Picks id 6 at index 5; the next click drops id 3 at index 2. Id 6 then sits at index 4 with
  // its class intact, because rows are matched by key and not by position.
  click("a.pick", 5);
  click("a.drop", 2);
  EXPECT_EQ(list_renders(), 1);
  EXPECT_EQ(browser_.find_all("li").size(), 999u);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::remove), 1);
  EXPECT_EQ(row_renders, 0) << "the rows kept are the same rows";
  EXPECT_TRUE(browser_.find_all("li")[4]->has_class("picked")) << "the picked row moved up";
  EXPECT_EQ(class_writes(), 0);
}

TEST_F(UpdateModel, AComponentThatAsksForEveryRenderOfItsParentGetsIt) {
  // Set outside a handler, the flag shows only after an invalidate. The swap from ListRow to
  // EagerRow is run to idle first, so that its renders and writes stay out of the counts below.
  list().eager = true;
  list().invalidate();
  browser_.run_until_idle();
  click("#same");
  EXPECT_EQ(row_renders, 1000);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text), 0)
      << "what it shows is still patched, not rebuilt";
}

// The state store: a key's observers render when it is set, and no one else.
// Counts its instances, each of which stands in what a row shows.
struct Counted final : ComponentOf<Counted> {
  static inline int alive = 0;
  Counted() { ++alive; }
  // Copies must count too, since the destructor runs for them; otherwise the count would fall
  // below zero. Declaring this also rules out an implicit move constructor, so moves come through
  // here.
  Counted(const Counted& other) : ComponentOf<Counted>(other) { ++alive; }
  Counted& operator=(const Counted&) = default;
  ~Counted() override { --alive; }
  Node render() override { return span(); }
};

struct CountedRow final : ComponentOf<CountedRow> {
  std::uint32_t Iid = 0;
  const Selection<std::uint32_t>* Iselection = nullptr;
  static auto configuration() { return fields(&CountedRow::Iid, &CountedRow::Iselection); }
  Node render() override { return li().cls(Iselection->is(Iid) ? "picked" : "").body(Counted{}); }
};

struct CountedList final : ComponentOf<CountedList> {
  std::vector<std::uint32_t> ids = {1, 2, 3, 4, 5};
  Selection<std::uint32_t> picked;
  Node render() override {
    return div().body(
        elem("button").id("clear").on_click([this](Context&, Event&) { ids.clear(); }),
        ul().body(range(
            ids, [](std::uint32_t id) { return id; },
            [this](std::size_t, std::uint32_t id) {
              CountedRow row;
              row.Iid = id;
              row.Iselection = &picked;
              return row;
            })));
  }
};

TEST(Selections, RowsTakenOffThePageLetGoOfWhatTheyShowedThoughTheSelectionStillNamesThem) {
  App app;
  app.route("/", CountedList{});
  FakeBrowser browser;
  browser.open(app, "/");
  ASSERT_EQ(browser.find_all("li").size(), 5u);
  // Shows that the rows do hold instances, without which the 0 expected after the click would
  // prove nothing. Further copies may be alive, hence a lower bound.
  ASSERT_GE(Counted::alive, 5);
  browser.click(browser.find("#clear"));
  EXPECT_EQ(browser.find_all("li").size(), 0u);
  EXPECT_EQ(Counted::alive, 0) << "freed with the change, not at the selection's next tidying";
}

struct Shown final : ComponentOf<Shown> {
  std::string text;
  int renders = 0;
  // Ties the key to this instance's text: setting "word" stores the value there and renders the
  // component. Until then the paragraph is empty.
  void on_mount(Context& context) override { context.observe_state("word", &text, nullptr); }
  Node render() override {
    ++renders;
    return p().cls("shown").text(text);
  }
};

struct Setter final : ComponentOf<Setter> {
  int renders = 0;
  Node render() override {
    ++renders;
    return elem("button").id("set").on_click(
        [](Context& context, Event&) { context.set_state("word", std::string("hello")); });
  }
};

int bystander_renders = 0;

struct Bystander final : ComponentOf<Bystander> {
  Node render() override {
    ++bystander_renders;
    return p().text("by");
  }
};

struct StorePage final : ComponentOf<StorePage> {
  int renders = 0;
  Node render() override {
    ++renders;
    return div().body(Setter(), Shown(), Bystander());
  }
};

TEST(StateUpdates, SettingAKeyRendersItsObserversAndNotThePageOrItsOtherChildren) {
  App app;
  app.route("/", StorePage{});
  FakeBrowser browser;
  browser.open(app, "/");
  auto& page = static_cast<StorePage&>(*browser.engine().page());
  int page_before = page.renders;
  bystander_renders = 0;
  browser.reset_writes();
  browser.click(browser.find("#set"));
  EXPECT_EQ(browser.find("p.shown")->inner_text(), "hello");
  EXPECT_EQ(page.renders, page_before);
  EXPECT_EQ(bystander_renders, 0);
  // The empty paragraph may gain a text node or have one rewritten; either way one write is
  // expected.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_text) +
                browser.writes(FakeBrowser::DomEdit::create_text),
            1);
}

// Hydrating a page whose rows ask a selection: the server's nodes are kept, and the rows that
// asked while being hydrated are told of a change.
TEST(StateUpdates, RowsTakenOverFromTheServerAreToldWhenTheSelectionChanges) {
  FakeBrowser browser;
  browser.serve_page_markup(test_support::server_html(List().copy_node()));
  App app;
  app.route("/", List{});
  browser.open(app, "/");
  EXPECT_EQ(browser.writes_when_shown(FakeBrowser::DomEdit::create_element), 0)
      << "every server node kept";
  EXPECT_TRUE(browser.console().empty());
  // Index 6 is id 7 and index 2 is id 3. Writes are reset on each pass, so the 2 expected after
  // the loop belong to the second pick: the class leaves id 7 and arrives on id 3. Id 7 isn't
  // clicked then, so it must have been registered as a reader during hydration.
  for (std::size_t pick : {6, 2}) {
    browser.reset_writes();
    browser.click(browser.find_all("a.pick")[pick]);
    EXPECT_TRUE(browser.find_all("li")[pick]->has_class("picked")) << pick;
  }
  EXPECT_FALSE(browser.find_all("li")[6]->has_class("picked"));
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "class") +
                browser.writes(FakeBrowser::DomEdit::remove_attribute, "class"),
            2);
}

}  // namespace
