// Remote HTML and the content blocks: the fetch-once state machine, the addresses asked for,
// what the boxes show, and the About and Undertale pages built from them.

#include <gtest/gtest.h>

#include "pwa/app.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/testing/fake_browser.h"
#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/pages/about_page.h"
#include "src/pages/undertale_page.h"
#include "src/widgets/block.h"
#include "src/widgets/html_doc.h"
#include "src/widgets/page_frame.h"

namespace {

using namespace orbelune;
using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;

// The fake browser serves and counts full addresses, while a fragment's state is kept under the
// path alone. So tests pass origin + path to serve and count_requests, but the bare path to
// stored.
const std::string origin = "http://localhost:8000";
const std::string banner = "/web/blocks/snippets/bannerpanel.html";
const std::string about = "/web/blocks/pages/about.html";
const std::string undertale = "/web/blocks/pages/undertale.html";

// A page with one block whose source the test can change.
struct OneBlock final : ComponentOf<OneBlock> {
  std::string src = "/web/one.html";
  Node render() override {
    // The handler does nothing itself, but a click on this div makes the page render again, which
    // is how a changed src reaches the block.
    return div().on_click([](Context&, Event&) {}).body(newHTMLBlock().Class("right").Src(src));
  }
};

// Each test gets a new App and browser, with the three pages and the fetch handler registered
// before it starts. Tests that post get_html themselves need that handler as much as the blocks
// do.
class RemoteHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/about", AboutPage{});
    app.route("/undertale", UndertalePage{});
    app.route("/one", OneBlock{});
    app.handle(actions::get_html, handleGetHTML);
  }
  // The banner box (0) or the main box (1) of a page.
  std::string block_html(int index) {
    // Only for pages that have both boxes. OneBlock has neither class, so its tests look for
    // ".block" instead.
    return browser.find(index == 0 ? ".leftbarblock" : ".contentblock")->inner_html();
  }
  // A key without state gives a default record, not a failure. A value of another type under the
  // key would make any_cast throw.
  htmlContent stored(const std::string& key) {
    htmlContent record;
    if (auto value = browser.engine().state(key)) record = std::any_cast<htmlContent>(*value);
    return record;
  }

  App app;
  FakeBrowser browser;
};

TEST_F(RemoteHtml, AFragmentIsFetchedOnceAndShownInItsBox) {
  browser.serve(origin + banner, 200, "<p>banner</p>");
  browser.serve(origin + about, 200, "<p>a</p><p>b</p><p>c</p>");
  browser.open(app, "/about");
  // The outer div is there before anything is loaded; the inner one comes with the fragment. A box
  // showing just "<div></div>" therefore has no content yet.
  EXPECT_EQ(block_html(0), "<div><div><p>banner</p></div></div>");
  EXPECT_EQ(block_html(1), "<div><div><p>a</p><p>b</p><p>c</p></div></div>");
  EXPECT_EQ(stored(banner).Status, loaded);

  // Undertale's own fragment is not served here, and only the banner, which both pages show, is
  // checked. Its count staying at 1 shows that the second page took it from the state.
  browser.engine().on_link("/undertale");
  browser.run_until_idle();
  EXPECT_EQ(browser.count_requests(origin + banner), 1);
  EXPECT_EQ(block_html(0), "<div><div><p>banner</p></div></div>");
}

TEST_F(RemoteHtml, TheStateIsLoadingWhileTheFetchIsUnderWay) {
  browser.hold(origin + about);
  browser.serve(origin + banner, 200, "x");
  browser.open(app, "/about");
  EXPECT_EQ(stored(about).Status, loading);
  EXPECT_EQ(block_html(1), "<div></div>");
  // The banner box asks first, so request 1 is the held main fragment.
  browser.requests()[1].answer(HttpResponse{200, ""});
  browser.run_until_idle();
  // An empty body with status 200 counts as loaded, with no error and an empty text, and is not
  // mistaken for a failure.
  EXPECT_EQ(stored(about), (htmlContent{loaded, std::nullopt, ""}));
}

TEST_F(RemoteHtml, AnErrorStatusLeavesTheBoxEmptyUntilTheNextNavigationFetchesAgain) {
  for (int status : {404, 500}) {
    browser.serve(origin + banner, 200, "<b>banner</b>");
    browser.serve(origin + undertale, status, "<p>error page</p>");
    browser.open(app, "/undertale");
    EXPECT_EQ(stored(undertale).Status, loadingErr) << status;
    EXPECT_TRUE(stored(undertale).Error.has_value());
    EXPECT_EQ(block_html(1), "<div></div>");
    EXPECT_EQ(block_html(0), "<div><div><b>banner</b></div></div>");

    browser.serve(origin + undertale, 200, "<p>fan page</p>");
    // Following a link to the page already shown is enough to try again, because the state is
    // loadingErr and not loaded.
    browser.engine().on_link("/undertale");
    browser.run_until_idle();
    EXPECT_EQ(block_html(1), "<div><div><p>fan page</p></div></div>");
    // One request that failed and one that succeeded. The list is cleared afterwards so that the
    // turn for 500 counts from zero again.
    EXPECT_EQ(browser.count_requests(origin + undertale), 2);
    browser.requests().clear();
  }
}

TEST_F(RemoteHtml, AnUnreachableServerIsALoadingError) {
  browser.open(app, "/about");  // nothing is served: every request is refused
  EXPECT_EQ(stored(about).Status, loadingErr);
  // A failed fetch is recorded in the state and logs no error, unlike an action without a path.
  EXPECT_TRUE(browser.errors().empty());
}

TEST_F(RemoteHtml, ThePageQueryStringGoesWithEveryFragmentOfTheSite) {
  browser.open(app, "/about?lang=en#top");
  // The query is appended to the fragment's address and "#top" is dropped.
  EXPECT_EQ(browser.count_requests(origin + about + "?lang=en"), 1);
}

TEST_F(RemoteHtml, AnActionWithoutPathIsLoggedAndChangesNothing) {
  browser.open(app, "/one");
  // Opening the page made a request of its own, which must not be taken for one made by the
  // actions below.
  browser.requests().clear();
  browser.post_action(Action(actions::get_html));
  browser.post_action(Action(actions::get_html, {}, {{actions::path_tag, ""}}));
  EXPECT_EQ(browser.errors(),
            (std::vector<std::string>{"getting html failed", "getting html failed"}));
  EXPECT_TRUE(browser.requests().empty());
  EXPECT_FALSE(browser.engine().state("").has_value());
}

TEST_F(RemoteHtml, AnAddressBeginningWithHttpIsUsedAsItIs) {
  browser.open(app, "/one");
  browser.post_action(
      Action(actions::get_html, {}, {{actions::path_tag, "https://posts.example/first.html"}}));
  // Nothing is served at this address, so the fetch fails; what counts is that it was asked for
  // without the origin in front.
  EXPECT_EQ(browser.count_requests("https://posts.example/first.html"), 1);
}

TEST_F(RemoteHtml, AnAddressThatCannotBeBuiltIsReportedOnTheConsole) {
  browser.open(app, "/one");
  browser.post_action(
      Action(actions::get_html, {}, {{actions::path_tag, "http://bad\n.example/"}}));
  EXPECT_EQ(browser.console(), std::vector<std::string>{"Error at getting html page"});
  // The record is kept under the path exactly as the action gave it, line break included.
  EXPECT_EQ(stored("http://bad\n.example/").Status, loadingErr);
}

TEST_F(RemoteHtml, AFragmentThatIsNotOneElementStillShows) {
  struct Case {
    std::string fragment, shown;
  } cases[] = {
      {"just text", "<div><div>just text</div></div>"},
      {"<!-- note --><p>x</p>", "<div><div><p>x</p></div></div>"},
      {"", "<div><div></div></div>"},
  };
  for (const auto& c : cases) {
    // A browser for each case, so that no state or served answer carries over from the one before.
    FakeBrowser fresh;
    fresh.serve(origin + "/web/one.html", 200, c.fragment);
    fresh.open(app, "/one");
    EXPECT_EQ(fresh.find(".block.right")->inner_html(), c.shown) << c.fragment;
  }
}

TEST_F(RemoteHtml, ANewSourceIsLoadedAtOnce) {
  browser.serve(origin + "/web/one.html", 200, "<p>one</p>");
  browser.serve(origin + "/web/two.html", 200, "<p>two</p>");
  browser.open(app, "/one");
  // This is the live component, so setting src changes nothing on screen until the click renders
  // the page again.
  auto& page = static_cast<OneBlock&>(*browser.engine().page());
  page.src = "/web/two.html";
  browser.click(browser.body()->children[0]);
  EXPECT_EQ(browser.find(".block")->inner_html(), "<div><div><p>two</p></div></div>");
  page.src = "/web/one.html";  // loaded before: shown without a new request
  browser.click(browser.body()->children[0]);
  EXPECT_EQ(browser.find(".block")->inner_html(), "<div><div><p>one</p></div></div>");
  EXPECT_EQ(browser.count_requests(origin + "/web/one.html"), 1);
}

TEST(Blocks, ClassListsStartWithBlock) {
  server::RenderContext context;
  auto html = [&](const Node& node) {
    std::string out;
    write_html(out, node, context);
    return out;
  };
  // Class calls add up and an empty one leaves no extra space. The source does not appear in the
  // markup.
  EXPECT_EQ(html(newHTMLBlock().Class("left").Class("").Class("leftbarblock a").Src("x")),
            "<div class=\"block left leftbarblock a\"><div></div></div>");
  // An empty node and a false condition are accepted as content. The last UI() call, without
  // nodes, replaces what was given before, so even the "x" paragraph is gone.
  EXPECT_EQ(html(newUIBlock().Class("right").UI(Node(), when(false, p()), p().text("x")).UI()),
            "<div class=\"block right\"></div>");
  EXPECT_EQ(html(newHTMLDoc().HTML("a <b>b</b>")), "<div>a <b>b</b></div>");
  auto block = newHTMLBlock().Src("one").Src("two");
  EXPECT_EQ(block.Isrc, "two");
}

TEST(Pages, TheServerSendsTheBoxesEmpty) {
  server::RenderContext context;
  std::string about_html, undertale_html;
  write_html(about_html, AboutPage{}, context);
  write_html(undertale_html, UndertalePage{}, context);
  // One search across both columns also checks that the left one closes directly before the right
  // one opens.
  EXPECT_NE(about_html.find("<div class=\"block left leftbarblock\"><div></div></div></div>"
                            "<div class=\"right\" style=\"display:block;\" id=\"right\">"
                            "<div class=\"block right contentblock\"><div></div></div></div>"),
            std::string::npos);
  EXPECT_NE(undertale_html.find("<div class=\"block left leftbarblock a\"><div></div></div>"),
            std::string::npos);
}

TEST_F(RemoteHtml, TheFrameNamesTheDocumentAndPaintsItsBackground) {
  browser.open(app, "/undertale");
  EXPECT_EQ(browser.title(), "Undertale");
  EXPECT_EQ(browser.background_classes(), "undertale-bg");
  browser.engine().on_link("/about");
  browser.run_until_idle();
  EXPECT_EQ(browser.title(), "About me");
  // The new page's class replaces the old one; "undertale-bg" must not linger beside it.
  EXPECT_EQ(browser.background_classes(), "background");
}

}  // namespace
