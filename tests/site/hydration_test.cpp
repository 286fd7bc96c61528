// Hydrating the page the server wrote: the browser's first render mounts over the server's
// nodes, makes none where they match, and mends and logs each place where they don't.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/testing/fake_browser.h"
#include "src/app.h"
#include "tests/support/server_html.h"

namespace {

using namespace orbelune;
using namespace pwa;
using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

using test_support::server_html;

// The nodes made to show the page.
int creations(const FakeBrowser& browser) {
  return browser.writes_when_shown(FakeBrowser::DomEdit::create_element) +
         browser.writes_when_shown(FakeBrowser::DomEdit::create_text) +
         browser.writes_when_shown(FakeBrowser::DomEdit::create_raw_html);
}

std::vector<std::string> hydration_lines(const FakeBrowser& browser) {
  std::vector<std::string> lines;
  for (const auto& line : browser.console()) {
    if (line.starts_with("hydration: ")) lines.push_back(line);
  }
  return lines;
}

// Every node below `node`, itself included.
void collect(FakeNode* node, std::vector<FakeNode*>& out) {
  out.push_back(node);
  for (auto* child : node->children) collect(child, out);
}

bool on_page(FakeNode* node, FakeBrowser& browser) {
  while (node->parent) node = node->parent;
  return node == browser.body();
}

// The site's pages at a narrow width (the server's layout) and a wide one.
TEST(Hydration, EverySitePageIsHydratedWithoutMakingOrReplacingANode) {
  App app = orbelune_app();
  ASSERT_FALSE(app.router().paths().empty());
  for (const auto& path : app.router().paths()) {
    for (int width : {600, 1280}) {
      SCOPED_TRACE(path + " at " + std::to_string(width));
      FakeBrowser fresh;
      fresh.resize(width);
      fresh.open(app, path);

      FakeBrowser browser;
      browser.resize(width);
      browser.serve_page_markup(server_html(Node(app.router().page_for(path))));
      browser.open(app, path);
      ASSERT_FALSE(browser.body()->children.empty());
      EXPECT_EQ(creations(browser), 0);
      EXPECT_EQ(browser.writes_when_shown(FakeBrowser::DomEdit::replace), 0);
      EXPECT_EQ(browser.writes_when_shown(FakeBrowser::DomEdit::remove), 0);
      EXPECT_EQ(browser.writes_when_shown(FakeBrowser::WriteEffect::mend_attributes), 0);
      EXPECT_TRUE(hydration_lines(browser).empty());
      // And the page ends as a fresh mount leaves it.
      EXPECT_EQ(browser.body()->inner_html(), fresh.body()->inner_html());
      EXPECT_EQ(browser.errors(), fresh.errors());
    }
  }
}

// A counter: its state and its listener must work on the server's nodes, and its image is the
// server's, never given its address again.
struct Counter final : ComponentOf<Counter> {
  int count = 0;
  Node render() override {
    return div().id("counter").body(
        span().cls("count").text(std::to_string(count)),
        elem("button").on_click([this](Context&, Event&) { ++count; }).text("add"),
        img().attr("src", "/web/anim.gif").attr("alt", ""));
  }
};

TEST(Hydration, AHydratedComponentAnswersClicksAndPatchesTheServersNodes) {
  App app;
  app.route<Counter>("/");
  FakeBrowser browser;
  browser.serve_page_markup(server_html(Node(Counter{})));
  browser.open(app, "/");
  std::vector<FakeNode*> written;
  collect(browser.body()->children.front(), written);
  browser.click(browser.find("button"));
  browser.click(browser.find("button"));
  EXPECT_EQ(browser.find(".count")->inner_text(), "2");
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::create_element) +
                browser.writes(FakeBrowser::DomEdit::create_text),
            0);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "src"), 0);
  for (auto* node : written) EXPECT_TRUE(on_page(node, browser)) << node->outer_html();
  EXPECT_TRUE(hydration_lines(browser).empty());
}

// A page that shows whatever tree a case gives it, to set against what the server wrote.
Node shown_tree;
struct Shows final : ComponentOf<Shows> {
  Node render() override { return shown_tree; }
};

TEST(Hydration, EachDifferenceIsLoggedWithItsPathAndMendedThere) {
  struct Case {
    const char* name;
    std::string written;  // by the server, inside the page's div
    Node shown;           // by the first render, after the kept paragraph
    std::string line;     // the log's, after "hydration: "
    int made;             // nodes built to mend it
  };
  const std::string kept = "<div id=\"page\"><p id=\"kept\">same</p>";
  Case cases[] = {
      {"text", kept + "<p>old</p></div>", p().text("new"), "div[0]/p[1]/#text[0]: text; written",
       0},
      {"attribute", kept + "<a href=\"/a\">x</a></div>", a().attr("href", "/b").text("x"),
       "div[0]/a[1]: attribute href; written", 0},
      {"attribute not shown", kept + "<a href=\"/a\" title=\"t\">x</a></div>",
       a().attr("href", "/a").text("x"), "div[0]/a[1]: attribute title; written", 0},
      {"class", kept + "<p class=\"a\">x</p></div>", p().cls("a b").text("x"),
       "div[0]/p[1]: attribute class; written", 0},
      {"style", kept + "<p style=\"display:none;\">x</p></div>",
       p().style("display", "block").text("x"), "div[0]/p[1]: attribute style; written", 0},
      {"tag", kept + "<span>x <b>y</b></span></div>", p().text("x"),
       "div[0]/p[1]: tag span; rebuilt", 2},
      {"text for an element", kept + "<b>x</b></div>", text("x"), "div[0]/#text[1]: tag b; rebuilt",
       1},
      {"missing", kept + "</div>", p().text("x"), "div[0]/p[1]: missing; made", 2},
      {"extra", kept + "<p>x</p><p>y</p></div>", p().text("x"), "div[0]/p[2]: not shown; removed",
       0},
      {"raw HTML", kept + "<section><i>old</i></section></div>",
       raw("<section><i>new</i></section>"), "div[0]/#html[1]: raw HTML; rebuilt", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    shown_tree = div().id("page").body(p().id("kept").text("same"), c.shown);
    app.route<Shows>("/");
    FakeBrowser fresh;
    fresh.open(app, "/");

    FakeBrowser browser;
    browser.serve_page_markup(c.written);
    browser.open(app, "/");
    EXPECT_EQ(hydration_lines(browser), std::vector<std::string>{"hydration: " + c.line});
    EXPECT_TRUE(browser.errors().empty());
    EXPECT_EQ(creations(browser), c.made);
    EXPECT_EQ(browser.body()->inner_html(), fresh.body()->inner_html());
    // The rest of the page is the server's still.
    EXPECT_EQ(browser.find("#kept")->parent, browser.find("#page"));
    EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "id"), 0);
  }
}

TEST(Hydration, AnotherRootIsRebuiltAndAnEmptyContainerMountsAsBefore) {
  App app;
  shown_tree = elem("main").id("root").body(text(""), p().text("live"));
  app.route<Shows>("/");

  FakeBrowser browser;
  browser.serve_page_markup("<section>offline copy of another page</section><p>more</p>");
  browser.open(app, "/");
  EXPECT_EQ(hydration_lines(browser),
            (std::vector<std::string>{"hydration: main[0]: tag section; rebuilt",
                                      "hydration: p[1]: not shown; removed"}));
  EXPECT_EQ(browser.body()->inner_html(), "<main id=\"root\"><p>live</p></main>");

  FakeBrowser empty;
  empty.open(app, "/");
  EXPECT_EQ(empty.body()->inner_html(), "<main id=\"root\"><p>live</p></main>");
  EXPECT_TRUE(hydration_lines(empty).empty());
}

// An empty text is never written: it is made in its place and takes no server node from the
// siblings after it; a node the server left out goes in before those that follow it.
TEST(Hydration, NodesTheServerNeverWroteAreMadeInTheirPlaces) {
  App app;
  shown_tree = div().body(text(""), p().text("after"), span().text("new"), p().text("last"));
  app.route<Shows>("/");
  FakeBrowser browser;
  browser.serve_page_markup("<div><p>after</p></div>");
  browser.open(app, "/");
  EXPECT_EQ(hydration_lines(browser),
            (std::vector<std::string>{"hydration: div[0]/span[1]: missing; made",
                                      "hydration: div[0]/p[2]: missing; made"}));
  FakeNode* page = browser.find("div");
  ASSERT_EQ(page->children.size(), 4u);
  EXPECT_TRUE(page->children[0]->is_text);
  EXPECT_EQ(page->inner_html(), "<p>after</p><span>new</span><p>last</p>");
}

}  // namespace
