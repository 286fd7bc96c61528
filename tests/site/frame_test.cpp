// The page frame, the navigation bar, the main menu and the responsive menu: as the server
// writes them and as they behave live.

#include <gtest/gtest.h>

#include "pwa/app.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/testing/fake_browser.h"
#include "src/widgets/main_menu.h"
#include "src/widgets/page_frame.h"
#include "tests/support/server_html.h"
#include "ui/menu/menu.h"

namespace {

using namespace orbelune;
using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

using test_support::server_html;

// A page as the site's pages build it: a frame with a left block and main content.
struct FramedPage final : ComponentOf<FramedPage> {
  // The bare Node and the false condition both give empty nodes, which the frame has to drop
  // without leaving a trace in the markup.
  Node render() override {
    return newPage()
        .Title("Test")
        .LeftBar(div().cls("block left").text("left"), Node())
        .Main(when(false, text("never")), p().id("content").text("main"));
  }
};

// The frame holds this menu twice, once in the pane and once in the overlay. The blog entry is
// hidden by its style but still present, so one menu has five links, of which four are of class
// menuitem-link.
const std::string menu_html =
    "<div class=\"block navbar\"><ul>"
    "<a class=\"menuitem-link\" href=\"/\"><div class=\"menuitem\"><span class=\"menuitem-text\">"
    "Home</span></div></a>"
    "<a class=\"menuitem-link\" href=\"/about\"><div class=\"menuitem\"><span "
    "class=\"menuitem-text\">About</span></div></a>"
    "<a class=\"menuitem-link\" href=\"/galaxies\"><div class=\"menuitem\"><span "
    "class=\"menuitem-text\">Galaxies</span></div></a>"
    "<a class=\"menuitem-link\" href=\"/music\"><div class=\"menuitem\"><span "
    "class=\"menuitem-text\">Music</span></div></a>"
    "<li style=\"display:none;\"><a href=\"/blog\">Blog</a></li></ul></div>";

// Narrow means that the pane wrapper is hidden, the button is shown and the overlay is closed. The
// markup is compared as one string, so even a changed order of styles or attributes fails here.
TEST(PageFrame, TheServerWritesTheNarrowLayoutWithTheRightColumnShown) {
  EXPECT_EQ(
      server_html(FramedPage{}),
      "<div class=\"main\"><div class=\"header\">Orbelune</div><div class=\"left\">"
      "<div style=\"height:100%;\">"
      "<div style=\"display:none;width:100%;height:100%;overflow:hidden;\">"
      "<div style=\"position:relative;display:none;flex-shrink:0;flex-basis:250px;"
      "overflow:hidden;\">" +
          menu_html +
          "</div></div>"
          "<div style=\"display:block;position:absolute;top:0;left:0;cursor:pointer;\">"
          "<div class=\"pwa-menu-button\">\u2630</div></div>"
          "<div style=\"display:none;position:relative;width:100%;height:100%;overflow:hidden;\">" +
          menu_html +
          "</div></div>"
          "<div class=\"block left\">left</div></div>"
          "<div class=\"right\" style=\"display:block;\" id=\"right\">"
          "<p id=\"content\">main</p></div></div>");
}

// BackgroundClass appends and skips empty names, while LeftBar replaces the earlier content and
// drops empty nodes. Rendering must not change the fields, hence the second look at the class
// after render(). A frame with nothing set still has its header, left and right parts.
TEST(PageFrame, SettersFilterReplaceAndAppend) {
  auto frame = newPage().BackgroundClass("a").BackgroundClass("").BackgroundClass("b");
  EXPECT_EQ(frame.IbackgroundClass, "a b");
  frame.LeftBar(text("one")).LeftBar(Node(), text("two"));
  ASSERT_EQ(frame.IleftBar.size(), 1u);
  EXPECT_EQ(frame.IleftBar[0].text(), "two");
  frame.render();
  EXPECT_EQ(frame.IbackgroundClass, "a b");
  EXPECT_EQ(newPage().render().children().size(), 3u);
}

// A zero or negative width is ignored instead of stored, so 120 survives PaneWidth(0). An empty
// button node leaves the button empty, and a true condition is unwrapped to the span inside it,
// which is why tag() can see the span.
TEST(ResponsiveMenu, SettersKeepWhatTheyMust) {
  auto menu = ui::Menu();
  menu.PaneWidth(0).PaneWidth(-5);
  EXPECT_EQ(menu.Ipanewidth, 0);
  menu.PaneWidth(120).PaneWidth(0);
  EXPECT_EQ(menu.Ipanewidth, 120);
  menu.HamburgerButton(Node());
  EXPECT_TRUE(menu.IhamburgerButton.empty());
  menu.HamburgerButton(when(true, span().text("menu")));
  EXPECT_EQ(menu.IhamburgerButton.tag(), "span");
  menu.Class("x").Class("").Class("y z");
  EXPECT_EQ(menu.Iclass, "x y z");
  EXPECT_EQ(ui::pxToString(250), "250px");
}

class LiveFrame : public ::testing::Test {
 protected:
  void SetUp() override { app.route("/", FramedPage{}); }

  // The width is set before the page opens, so the first live layout already uses it.
  void open(int width) {
    browser.resize(width);
    browser.open(app, "/");
  }
  // The responsive menu's three parts: pane wrapper, button container, overlay.
  FakeNode* part(int index) { return browser.find(".left")->children[0]->children[index]; }
  // The column is looked up anew at each call, so the answer holds even if a render has replaced
  // the node.
  std::string right_display() { return browser.find("#right")->style("display"); }

  App app;
  FakeBrowser browser;
};

// 914 is the lowest width that counts as wide. The overlay stays closed at all four widths, since
// narrowness alone only brings out the button.
TEST_F(LiveFrame, LayoutSwitchesAt914Pixels) {
  struct Case {
    int width;
    std::string pane, button;
  } cases[] = {{1280, "block", "none"},
               {914, "block", "none"},
               {913, "none", "block"},
               {600, "none", "block"}};
  for (const auto& c : cases) {
    open(c.width);
    EXPECT_EQ(part(0)->style("display"), c.pane) << c.width;
    EXPECT_EQ(part(1)->style("display"), c.button) << c.width;
    EXPECT_EQ(part(2)->style("display"), "none") << c.width;
  }
}

// The right column is hidden while the overlay is open, so the two displays have to change
// together. The closing click lands on the overlay's menu block itself and needs no link under it.
TEST_F(LiveFrame, TheOverlayHidesTheMainColumnUntilItIsClosed) {
  open(900);
  browser.click(part(1)->children[0]);
  EXPECT_EQ(part(2)->style("display"), "block");
  EXPECT_EQ(right_display(), "none");

  browser.click(part(1)->children[0]);  // a second click keeps it open
  EXPECT_EQ(right_display(), "none");

  browser.click(part(2)->children[0]);
  EXPECT_EQ(part(2)->style("display"), "none");
  EXPECT_EQ(right_display(), "block");
}

// The wide layout hides the button, so an open state carried over would leave the main column
// hidden. Widening has to clear that state as well, or narrowing again would bring the overlay
// back.
TEST_F(LiveFrame, WideningWhileTheOverlayIsOpenBringsTheMainColumnBack) {
  open(900);
  browser.click(part(1)->children[0]);
  ASSERT_EQ(right_display(), "none");
  browser.resize(1280);
  EXPECT_EQ(part(0)->style("display"), "block");
  EXPECT_EQ(part(2)->style("display"), "none");
  EXPECT_EQ(right_display(), "block");
  browser.resize(900);  // and narrowing again shows the overlay closed
  EXPECT_EQ(part(2)->style("display"), "none");
}

// The fixture routes only "/", so /about is added here to give the link a page. Links come in
// document order, which puts About at index 1, and the count of five includes the hidden blog
// link.
TEST_F(LiveFrame, ALinkInTheOverlayClosesIt) {
  app.route("/about", FramedPage{});
  open(900);
  browser.click(part(1)->children[0]);
  auto links = query_all(part(2), "a");
  ASSERT_EQ(links.size(), 5u);
  browser.click(links[1]);
  EXPECT_EQ(browser.url(), "http://localhost:8000/about");
  EXPECT_EQ(right_display(), "block");
}

TEST_F(LiveFrame, BothMenusShowTheUpdateNoticeWhichReloads) {
  open(1280);
  EXPECT_TRUE(browser.find_all(".update-div").empty());
  EXPECT_EQ(query_all(part(0), "a.menuitem-link").size(), 4u);

  browser.signal_app_update();
  auto notices = browser.find_all(".update-div");
  // Both copies of the menu are in the document at this width, though the overlay's is hidden, so
  // one signal yields two notices.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0]->inner_text(), "Update available! Click here to update!");
  EXPECT_EQ(*query(notices[0], "img")->attribute("src"), "/web/static/images/hot1.gif");

  browser.resize(900);  // a re-render keeps the notice
  EXPECT_EQ(browser.find_all(".update-div").size(), 2u);
  browser.click(query(browser.find_all(".update-div")[0], "span"));
  EXPECT_EQ(browser.reloads(), 1);
}

struct EmptyOverlay final : ComponentOf<EmptyOverlay> {
  Node render() override { return ui::Menu().Menu(text("pane")); }
};

// A page whose frame is built the same at every render, with a button that only asks for the
// page to be rendered again.
struct RerenderedPage final : ComponentOf<RerenderedPage> {
  // The click handler changes no state, so the frame built by the next render equals the last one.
  Node render() override {
    return newPage().Title("Same").Main(
        elem("button").id("again").text("again").on_click([](Context& c, Event&) { c.update(); }));
  }
};

TEST(PageFrameLive, ARerenderOfAnUnchangedPageLeavesTheFrameAlone) {
  App app;
  app.route("/", RerenderedPage{});
  FakeBrowser browser;
  browser.resize(1280);
  browser.open(app, "/");
  ASSERT_EQ(browser.background_classes(), "background");
  // Only the frame's update hook would set these again.
  browser.set_title("changed elsewhere");
  browser.set_background("elsewhere", "");
  // The writes made while mounting must not count, only those caused by the click.
  browser.reset_writes();

  browser.click(browser.find("#again"));
  EXPECT_EQ(browser.title(), "changed elsewhere");
  EXPECT_EQ(browser.background_classes(), "elsewhere");
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_style, "display"), 0);
}

// The button is hidden too, although the width is narrow, because there is no overlay for it to
// open. The pane width was not set, so it stays 0 and is written as 0px.
TEST(ResponsiveMenuLive, NarrowWithoutOverlayContentShowsNothing) {
  App app;
  app.route("/", EmptyOverlay{});
  FakeBrowser browser;
  browser.resize(600);
  browser.open(app, "/");
  auto* root = browser.body()->children[0];
  for (auto* part : root->children) EXPECT_EQ(part->style("display"), "none");
  EXPECT_EQ(root->children[0]->children[0]->style("flex-basis"), "0px");
}

}  // namespace
