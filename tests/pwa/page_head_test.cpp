// A page's own title and description: written by the server into its document, set by the
// browser on navigation, and the shell's wherever a page has none.

#include <gtest/gtest.h>

#include <string>

#include "pwa/app.h"
#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/server/shell/page_document.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;

// Its title comes from a field the pre-render hook fills, as a page that looks something up.
struct Headed final : ComponentOf<Headed> {
  std::string name;
  // Both hooks fill the same field. Until one of them has run, name is empty and head() would give
  // " <list>" as the title.
  void on_pre_render(Context&) override { name = "Shopping"; }
  void on_nav(Context&) override { name = "Shopping"; }
  // The angle brackets show where the title is escaped: in the server's markup, but not in the
  // title the browser sets. The empty description leaves that field to the shell.
  PageHead head() const override { return {name + " <list>", ""}; }
  Node render() override { return div().text(name); }
};

struct Plain final : ComponentOf<Plain> {
  Node render() override { return div().body(a().attr("href", "/headed").text("go")); }
};

server::Shell shell() {
  server::Shell shell;
  shell.title = "The app";
  shell.description = "What the app does";
  return shell;
}

// Cut before the body, whose text also holds "Shopping", so that only the head can satisfy the
// checks.
std::string head_of(const Node& page) {
  auto document = server::page_document(shell(), "http://localhost/", page);
  return document.substr(0, document.find("</head>"));
}

TEST(PageHead, TheServerWritesThePagesOwnValuesAndKeepsTheShellsForTheBrowser) {
  auto own = head_of(Node(Headed{}));
  EXPECT_NE(own.find("<title>Shopping &lt;list&gt;</title>"), std::string::npos) << own;
  EXPECT_NE(own.find(R"(<meta property="og:title" content="Shopping &lt;list&gt;">)"),
            std::string::npos);
  EXPECT_NE(own.find(R"(<meta name="description" content="What the app does">)"), std::string::npos)
      << "a field the page leaves empty is the shell's";
  // The shell's title is kept in a meta of its own because the page replaced it. The description
  // was not replaced, so no such meta is written for it.
  EXPECT_NE(own.find(R"(<meta name="pwa-shell-title" content="The app">)"), std::string::npos);
  EXPECT_EQ(own.find("pwa-shell-description"), std::string::npos);

  auto plain = head_of(Node(Plain{}));
  EXPECT_NE(plain.find("<title>The app</title>"), std::string::npos);
  EXPECT_EQ(plain.find("pwa-shell"), std::string::npos) << "a page without a head: as before";
}

TEST(PageHead, TheBrowserSetsItOnNavigationAndPutsTheShellsBack) {
  App app;
  app.route("/", Plain{});
  app.route("/headed", Headed{});
  pwa::testing::FakeBrowser browser;
  browser.open(app, "/");
  EXPECT_EQ(browser.writes(pwa::testing::FakeBrowser::DomEdit::set_head), 0)
      << "the server's head stands as it is";
  browser.click(browser.find("a"));
  EXPECT_EQ(browser.title(), "Shopping <list>");
  browser.back();
  // Empty rather than "The app", as this test never uses shell().
  EXPECT_EQ(browser.title(), "") << "the shell's title again";
  // One write for going to the headed page and one for coming back; opening the first page made
  // none.
  EXPECT_EQ(browser.writes(pwa::testing::FakeBrowser::DomEdit::set_head), 2);
}

}  // namespace
