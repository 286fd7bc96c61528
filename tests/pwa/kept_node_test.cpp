// A list whose items keep their nodes: after each change the page shows the list as it is, in
// its order, each item's DOM node and state following it, and only the items whose input
// changed are built and rendered again.

#include "pwa/kept_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/base/text.h"
#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/event.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;
using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

int builds = 0;
int item_renders = 0;

// Counts its clicks in state of its own, which must follow it wherever it moves.
struct Item final : ComponentOf<Item> {
  std::string Ilabel;
  int clicks = 0;
  static auto configuration() { return fields(&Item::Ilabel); }
  Node render() override {
    ++item_renders;
    return li().text(Ilabel + " " + std::to_string(clicks)).on_click([this](Context&, Event&) {
      ++clicks;
    });
  }
};

struct Entry {
  int id;
  std::string label;
  KeptNode<std::string> shown;
};

struct Page final : ComponentOf<Page> {
  std::vector<Entry> entries;
  std::function<void(std::vector<Entry>&)> change;

  Page() {
    for (int id = 0; id < 6; ++id) entries.push_back({id, "e" + std::to_string(id), {}});
  }
  Node render() override {
    return div().body(elem("button").id("change").on_click([this](Context&, Event&) {
      if (change) change(entries);
    }),
                      ul().body(range(entries, [](std::size_t, const Entry& e) {
                        return e.shown(e.label, [&] {
                          ++builds;
                          Item item;
                          item.Ilabel = e.label;
                          return Node(item).with_key(decimal(e.id));
                        });
                      })));
  }
};

class KeptList : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  // A fresh page, each item clicked as often as its id, so that an item that took another's
  // DOM node or state shows it.
  void open() {
    browser_ = std::make_unique<FakeBrowser>();
    app_ = std::make_unique<App>();
    app_->route("/", Page{});
    browser_->open(*app_, "/");
    auto items = browser_->find_all("li");
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (std::size_t n = 0; n < i; ++n) browser_->click(items[i]);
    }
    shown_before_ = items;
  }
  Page& page() { return static_cast<Page&>(*browser_->engine().page()); }
  void change(std::function<void(std::vector<Entry>&)> apply) {
    page().change = std::move(apply);
    browser_->click(browser_->find("#change"));
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (auto* item : browser_->find_all("li")) out.push_back(item->inner_text());
    return out;
  }

  std::unique_ptr<App> app_;
  std::unique_ptr<FakeBrowser> browser_;
  std::vector<FakeNode*> shown_before_;
};

struct Change {
  const char* name;
  std::function<void(std::vector<Entry>&)> apply;
  std::vector<std::string> shown;  // each item's label and its clicks
  int built;                       // items built (and rendered) again
};

TEST_F(KeptList, EachChangeShowsTheListInOrderAndBuildsOnlyTheItemsWhoseInputChanged) {
  const std::vector<Change> changes = {
      {"two exchanged",
       [](auto& e) { std::swap(e[1], e[4]); },
       {"e0 0", "e4 4", "e2 2", "e3 3", "e1 1", "e5 5"},
       0},
      {"the ends exchanged",
       [](auto& e) { std::swap(e.front(), e.back()); },
       {"e5 5", "e1 1", "e2 2", "e3 3", "e4 4", "e0 0"},
       0},
      {"the first to the end",
       [](auto& e) { std::rotate(e.begin(), e.begin() + 1, e.end()); },
       {"e1 1", "e2 2", "e3 3", "e4 4", "e5 5", "e0 0"},
       0},
      {"the last to the front",
       [](auto& e) { std::rotate(e.begin(), e.end() - 1, e.end()); },
       {"e5 5", "e0 0", "e1 1", "e2 2", "e3 3", "e4 4"},
       0},
      {"the first taken out",
       [](auto& e) { e.erase(e.begin()); },
       {"e1 1", "e2 2", "e3 3", "e4 4", "e5 5"},
       0},
      {"one in the middle taken out",
       [](auto& e) { e.erase(e.begin() + 3); },
       {"e0 0", "e1 1", "e2 2", "e4 4", "e5 5"},
       0},
      {"the last taken out",
       [](auto& e) { e.pop_back(); },
       {"e0 0", "e1 1", "e2 2", "e3 3", "e4 4"},
       0},
      {"one relabelled in place",
       [](auto& e) { e[2].label = "two"; },
       {"e0 0", "e1 1", "two 2", "e3 3", "e4 4", "e5 5"},
       1},
      {"one relabelled as it moves to the front",
       [](auto& e) {
         e[4].label = "four";
         std::rotate(e.begin(), e.begin() + 4, e.begin() + 5);
       },
       {"four 4", "e0 0", "e1 1", "e2 2", "e3 3", "e5 5"},
       1},
      {"one added at the end",
       [](auto& e) {
         e.push_back({6, "e6", {}});
       },
       {"e0 0", "e1 1", "e2 2", "e3 3", "e4 4", "e5 5", "e6 0"},
       1},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    open();
    builds = item_renders = 0;
    this->change(change.apply);
    EXPECT_EQ(texts(), change.shown);
    EXPECT_EQ(builds, change.built);
    // The relabelled item is a new description of the same mounted item: rendered once.
    EXPECT_EQ(item_renders, change.built);
    // Every item still shown stands in the DOM node it had.
    for (auto* item : browser_->find_all("li")) {
      bool added = item->inner_text() == "e6 0";
      EXPECT_EQ(added,
                std::find(shown_before_.begin(), shown_before_.end(), item) == shown_before_.end())
          << item->inner_text();
    }
  }
}

TEST_F(KeptList, AKeptItemTakenOffThePageComesBackWithItsState) {
  Entry kept = page().entries[3];
  change([](auto& e) { e.erase(e.begin() + 3); });
  builds = 0;
  change([kept](auto& e) { e.push_back(kept); });
  EXPECT_EQ(texts().back(), "e3 3");
  EXPECT_EQ(builds, 0);
  // And it still counts its clicks.
  browser_->click(browser_->find_all("li").back());
  EXPECT_EQ(texts().back(), "e3 4");
}

// A component that keeps parts of its own render: a counter's button and a form's input are
// built once, the count beside them at every render.
struct Counter final : ComponentOf<Counter> {
  int count = 0;
  KeptNode<bool> button;
  KeptNode<bool> field;
  Node render() override {
    return div().body(
        button(true,
               [this] {
                 return elem("button").id("more").text("more").on_click(
                     [this](Context&, Event&) { ++count; });
               }),
        field(true,
              [] { return label().text("name").body(input().id("field").value("as rendered")); }),
        p().id("count").text(std::to_string(count)));
  }
};

TEST(KeptPart, IsPassedOverAsShownWhileItsControlsTakeTheirStateAgain) {
  App app;
  app.route("/", Counter{});
  FakeBrowser browser;
  browser.open(app, "/");
  browser.type(browser.find("#field"), "typed");
  browser.reset_writes();
  browser.click(browser.find("#more"));
  browser.click(browser.find("#more"));
  // The kept button's handler is still the one that counts, and only the count was written.
  EXPECT_EQ(browser.find("#count")->inner_text(), "2");
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_text), 2);
  // The input inside the kept label is set as every render sets a control, over what was typed.
  EXPECT_EQ(browser.find("#field")->value(), "as rendered");
}

}  // namespace
