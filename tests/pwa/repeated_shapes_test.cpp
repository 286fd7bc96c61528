// An app that asks for copies of what repeats (App::copy_repeated_shapes) shows the very page
// it shows without them, with every handler in place: only the way the rows are built differs.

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

struct Picks {
  Selection<std::uint32_t> picked;
  std::vector<std::uint32_t> clicked;  // the ids whose link ran, in order
  int shared_clicks = 0;
};

// A row whose root the host can copy: texts, a class that differs by row, attributes, and a
// node it shares with every other row (the list's), listened to.
struct PlainRow final : ComponentOf<PlainRow> {
  std::uint32_t Iid = 0;
  std::string Ilabel;
  Picks* Ipicks = nullptr;
  Node shared;  // the same node in every row
  static auto configuration() {
    return fields(&PlainRow::Iid, &PlainRow::Ilabel, &PlainRow::Ipicks);
  }
  Node render() override {
    return li()
        .cls(Ipicks->picked.is(Iid) ? "picked" : "")
        .attr("data-id", std::to_string(Iid))
        .body(a().cls("pick").text(Ilabel).on_click([this](Context&, Event&) {
          Ipicks->clicked.push_back(Iid);
          Ipicks->picked.select(Iid);
        }),
              span().cls("icon").attr("aria-hidden", "true"), shared);
  }
};

struct Badge final : ComponentOf<Badge> {
  std::string Itext;
  static auto configuration() { return fields(&Badge::Itext); }
  Node render() override { return span().cls("badge").text(Itext); }
};

// A root the engine can't copy, as it holds a component, and one that holds a control, whose
// live state each copy is given again.
struct RowWithComponent final : ComponentOf<RowWithComponent> {
  std::uint32_t Iid = 0;
  std::string Ilabel;
  Picks* Ipicks = nullptr;
  Node shared;
  static auto configuration() {
    return fields(&RowWithComponent::Iid, &RowWithComponent::Ilabel, &RowWithComponent::Ipicks);
  }
  Node render() override {
    Badge badge;
    badge.Itext = Ilabel;
    return li().body(badge, a().cls("pick").text(Ilabel).on_click(
                                [this](Context&, Event&) { Ipicks->clicked.push_back(Iid); }));
  }
};

// A row whose copy (of an even row) is patched into a badge, itself a copy from the fifth row
// on, ahead of the node the rows share.
struct RowWithBadgeWhenOdd final : ComponentOf<RowWithBadgeWhenOdd> {
  std::uint32_t Iid = 0;
  std::string Ilabel;
  Picks* Ipicks = nullptr;
  Node shared;
  static auto configuration() {
    return fields(&RowWithBadgeWhenOdd::Iid, &RowWithBadgeWhenOdd::Ilabel,
                  &RowWithBadgeWhenOdd::Ipicks);
  }
  Node render() override {
    Badge badge;
    badge.Itext = Ilabel;
    return li().body(Iid % 2 ? Node(badge) : span().cls("icon"),
                     a().cls("pick").text(Ilabel).on_click(
                         [this](Context&, Event&) { Ipicks->clicked.push_back(Iid); }),
                     shared);
  }
};

struct RowWithInput final : ComponentOf<RowWithInput> {
  std::uint32_t Iid = 0;
  std::string Ilabel;
  Picks* Ipicks = nullptr;
  Node shared;
  static auto configuration() {
    return fields(&RowWithInput::Iid, &RowWithInput::Ilabel, &RowWithInput::Ipicks);
  }
  Node render() override {
    return li().body(input().value(Ilabel),
                     a().cls("pick").text(Ilabel).on_click(
                         [this](Context&, Event&) { Ipicks->clicked.push_back(Iid); }));
  }
};

// What each of the two apps' rows record; pages are made by their route, so they reach theirs
// by name.
Picks copied_picks;
Picks built_picks;

template <class Row, Picks* picks>
struct ListPage final : ComponentOf<ListPage<Row, picks>> {
  struct Item {
    std::uint32_t id;
    std::string label;
  };
  std::vector<Item> items;
  Node shared =
      span().cls("shared").text("*").on_click([](Context&, Event&) { ++picks->shared_clicks; });

  ListPage() {
    for (std::uint32_t id = 1; id <= 6; ++id) items.push_back({id, "row " + std::to_string(id)});
  }
  Node render() override {
    return div().body(elem("button").id("more").on_click([this](Context&, Event&) {
      for (int i = 0; i < 3; ++i) {
        auto id = static_cast<std::uint32_t>(items.size() + 1);
        items.push_back({id, "new " + std::to_string(id)});
      }
    }),
                      elem("button").id("relabel").on_click([this](Context&, Event&) {
                        items[0].label += "!";
                        items[4].label += "!";
                      }),
                      ul().body(range(
                          items, [](const Item& item) { return item.id; },
                          [this](std::size_t, const Item& item) -> Node {
                            Row row;
                            row.Iid = item.id;
                            row.Ilabel = item.label;
                            row.Ipicks = picks;
                            row.shared = shared;
                            return row;
                          })));
  }
};

// The same app opened twice, with copies and without, clicked alike.
template <class Row>
struct SideBySide {
  App copied_app;
  App built_app;
  FakeBrowser copied;
  FakeBrowser built;

  explicit SideBySide(const std::string& server_markup = {}) {
    for (auto* picks : {&copied_picks, &built_picks}) {
      picks->picked.select(0);
      picks->clicked.clear();
      picks->shared_clicks = 0;
    }
    copied_app.route<ListPage<Row, &copied_picks>>("/");
    copied_app.copy_repeated_shapes();
    built_app.route<ListPage<Row, &built_picks>>("/");
    for (auto* browser : {&copied, &built}) {
      if (!server_markup.empty()) browser->serve_page_markup(server_markup);
    }
    copied.open(copied_app, "/");
    built.open(built_app, "/");
  }
  void click(const std::string& selector, std::size_t index = 0) {
    for (auto* browser : {&copied, &built}) browser->click(browser->find_all(selector).at(index));
  }
  std::string page(FakeBrowser& browser) { return browser.body()->inner_html(); }
};

TEST(RepeatedShapes, CopiedRowsShowWhatRowsBuiltNodeByNodeShowThroughEveryChange) {
  SideBySide<PlainRow> apps;
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  // The first row of its kind is built, the second kept, and the others copied.
  EXPECT_EQ(apps.copied.writes(FakeBrowser::DomEdit::keep_shape), 1);
  EXPECT_EQ(apps.copied.writes(FakeBrowser::DomEdit::clone_shape), 4);
  EXPECT_LT(apps.copied.writes(FakeBrowser::DomEdit::create_element),
            apps.built.writes(FakeBrowser::DomEdit::create_element) / 2);

  apps.click("a.pick", 4);  // a copied row picked: its class changes
  apps.click("#relabel");
  apps.click("#more");
  apps.click("a.pick", 7);  // a row added after the change
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  EXPECT_EQ(apps.copied.writes(FakeBrowser::DomEdit::keep_shape), 1) << "kept once";
  EXPECT_TRUE(apps.copied.errors().empty()) << apps.copied.errors().front();
}

TEST(RepeatedShapes, EachCopiedRowRunsItsOwnHandlersAndTheOnesOfTheNodesItShares) {
  SideBySide<PlainRow> apps;
  for (std::size_t row : {0, 3, 5}) apps.copied.click(apps.copied.find_all("a.pick")[row]);
  EXPECT_EQ(copied_picks.clicked, (std::vector<std::uint32_t>{1, 4, 6}));
  EXPECT_TRUE(apps.copied.find_all("li")[5]->has_class("picked"));
  // The shared node is the very node of the copy's description: its listener is added anyway.
  for (auto* shared : apps.copied.find_all("span.shared")) apps.copied.click(shared);
  EXPECT_EQ(copied_picks.shared_clicks, 6);
}

template <class Row>
void expect_shown_as_without_copies(int kept) {
  SideBySide<Row> apps;
  EXPECT_EQ(apps.copied.writes(FakeBrowser::DomEdit::keep_shape), kept);
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  apps.click("#more");
  apps.click("a.pick", 7);
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  EXPECT_EQ(copied_picks.clicked, (std::vector<std::uint32_t>{8}));
  for (auto* control : apps.copied.find_all("input")) {
    EXPECT_EQ(control->value(), control->parent->children[1]->inner_text());
  }
}

TEST(RepeatedShapes, RowsHoldingAComponentOrAControlShowWhatTheyShowWithoutCopies) {
  expect_shown_as_without_copies<RowWithComponent>(1);  // its badge's root alone
  expect_shown_as_without_copies<RowWithInput>(1);
}

TEST(RepeatedShapes, ACopyThatTakesInACopiedComponentStillListensToTheNodeAfterIt) {
  SideBySide<RowWithBadgeWhenOdd> apps;
  apps.click("#more");
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  for (auto* shared : apps.copied.find_all("span.shared")) apps.copied.click(shared);
  EXPECT_EQ(copied_picks.shared_clicks, 9);
}

TEST(RepeatedShapes, HydratingTheServersRowsKeepsThemAndRowsAddedLaterAreCopies) {
  SideBySide<PlainRow> apps(
      test_support::server_html(ListPage<PlainRow, &built_picks>().copy_node()));
  EXPECT_EQ(apps.copied.writes_when_shown(FakeBrowser::DomEdit::create_element), 0)
      << "every server node kept";
  EXPECT_EQ(apps.copied.writes_when_shown(FakeBrowser::DomEdit::clone_shape), 0);
  apps.copied.reset_writes();
  apps.click("#more");
  // The server's rows count for nothing: of the three added, two are built and one copied.
  EXPECT_EQ(apps.copied.writes(FakeBrowser::DomEdit::clone_shape), 1);
  apps.click("a.pick", 8);
  EXPECT_EQ(apps.page(apps.copied), apps.page(apps.built));
  EXPECT_EQ(copied_picks.clicked, (std::vector<std::uint32_t>{9}));
}

}  // namespace
