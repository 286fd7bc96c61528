// The blog: the post list from the site API, the choice of a post and the reader.

#include <gtest/gtest.h>

#include "pwa/app.h"
#include "pwa/testing/fake_browser.h"
#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/pages/about_page.h"
#include "src/pages/blog_page.h"

namespace {

using namespace orbelune;
using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;

// Runs the blog page in a fake browser against canned answers and reads back the post titles, the
// reader box and the logs. The fixture registers the routes, the HTML action handler and two post
// bodies; each test arranges its own answer for /blogpost before opening the page, since opening
// fetches the list. Clicking a title brings that post's HTML into the reader. The last two tests
// reload the page to see which answers were kept.
const std::string origin = "http://localhost:8000";
// Ordered so that sorting by id or title would show: "b" comes before "a", "Second" before
// "First".
const std::string posts =
    R"([{"id":"b","title":"Second","author":"C","path":"/web/blocks/posts/b.html","time":"2026-01-02T00:00:00Z"},)"
    R"({"id":"a","title":"First","author":"C","path":"/web/blocks/posts/a.html","time":"2025-01-01T00:00:00Z"}])";

class Blog : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/blog", BlogPage{});
    app.route("/about", AboutPage{});
    app.handle(actions::get_html, handleGetHTML);
    browser.serve(origin + "/web/blocks/posts/a.html", 200, "<p>post a</p>");
    browser.serve(origin + "/web/blocks/posts/b.html", 200, "<p>post b</p>");
  }
  // The selector matches the heading as well, so "Posts" comes first and two posts give three
  // entries.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (auto* title : browser.find_all(".blogpost-bar p")) out.push_back(title->inner_text());
    return out;
  }
  std::string reader() {
    auto* box = browser.find("#right .contentblock");
    // "none" means the box isn't on the page, which differs from a box that is there with nothing
    // to show.
    return box ? box->inner_html() : "none";
  }

  App app;
  FakeBrowser browser;
};

TEST_F(Blog, ListsThePostsInTheOrderReceivedAndShowsTheOneClicked) {
  browser.serve("/blogpost", 500, posts);  // an error status with a list still counts
  browser.open(app, "/blog");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Posts", "Second", "First"}));
  EXPECT_EQ(reader(), "none");

  // Index 1 is "First", whose path leads to a.html. This selector leaves the heading out, so its
  // indexes start at the first post.
  browser.click(browser.find_all(".blogpost-titles")[1]);
  EXPECT_EQ(browser.console(),
            std::vector<std::string>{"Called the update-blogpost ActionHandler"});
  EXPECT_EQ(reader(), "<div><div><p>post a</p></div></div>");
  EXPECT_NE(browser.find("#right .block.right.contentblock"), nullptr);

  browser.click(browser.find_all(".blogpost-titles")[0]);  // another post replaces it at once
  EXPECT_EQ(reader(), "<div><div><p>post b</p></div></div>");
}

TEST_F(Blog, EveryVisitFetchesTheListAgainAndHidesTheReader) {
  browser.serve("/blogpost", 200, posts);
  browser.open(app, "/blog");
  browser.click(browser.find(".blogpost-titles"));
  browser.engine().on_link("/about");
  browser.run_until_idle();
  browser.engine().on_link("/blog");
  browser.run_until_idle();
  EXPECT_EQ(browser.count_requests("/blogpost"), 2);
  EXPECT_EQ(reader(), "none");
  EXPECT_EQ(titles().size(), 3u);
}

TEST_F(Blog, ABadListLeavesTheHeadingAloneAndIsLogged) {
  struct Case {
    bool reachable;
    std::string body;
  } cases[] = {{true, "[]"}, {true, "<html>oops</html>"}, {true, R"([{"title":7}])"}, {false, ""}};
  // A new browser per case keeps one case's errors and kept list from reaching the next.
  for (const auto& c : cases) {
    FakeBrowser fresh;
    if (c.reachable) fresh.serve("/blogpost", 200, c.body);
    fresh.open(app, "/blog");
    EXPECT_EQ(fresh.find_all(".blogpost-titles").size(), 0u) << c.body;
    // An empty list is a valid answer and logs nothing. Text that isn't JSON, a title that is a
    // number and a request without an answer log one error each.
    EXPECT_EQ(fresh.errors().size(), c.body == "[]" ? 0u : 1u) << c.body;
  }
}

TEST_F(Blog, APostWithoutPathShowsAnEmptyReader) {
  browser.serve("/blogpost", 200, R"([{"title":"No path"}])");
  browser.open(app, "/blog");
  browser.click(browser.find(".blogpost-titles"));
  EXPECT_EQ(reader(), "<div></div>");
  EXPECT_EQ(browser.errors(), std::vector<std::string>{"getting html failed"});
}

// What was read while online stays readable once the API and the post's host are out of reach:
// the list and each post shown, the one on another host too.
TEST_F(Blog, ThePostsReadBeforeShowAgainWhenNothingAnswers) {
  const std::string elsewhere = "https://posts.example/far.html";
  const std::string list =
      R"([{"title":"Near","path":"/web/blocks/posts/a.html"},{"title":"Far","path":")" + elsewhere +
      R"("},{"title":"Unread","path":"/web/blocks/posts/b.html"}])";
  browser.serve("/blogpost", 200, list);
  browser.serve(elsewhere, 200, "<p>far away</p>");
  browser.open(app, "/blog");
  browser.click(browser.find_all(".blogpost-titles")[0]);
  browser.click(browser.find_all(".blogpost-titles")[1]);
  EXPECT_EQ(reader(), "<div><div><p>far away</p></div></div>");

  for (const auto& url : {std::string("/blogpost"), elsewhere, origin + "/web/blocks/posts/a.html",
                          origin + "/web/blocks/posts/b.html"}) {
    browser.serve_error(url, "Failed to fetch");
  }
  // With all four addresses failing, what shows after the reload must come from kept answers.
  browser.reload_page();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Posts", "Near", "Far", "Unread"}));
  const std::pair<int, std::string> shown[] = {
      {0, "<div><div><p>post a</p></div></div>"},
      {1, "<div><div><p>far away</p></div></div>"},
      {2, "<div></div>"},  // never read: nothing to show, as before
  };
  for (const auto& [index, html] : shown) {
    browser.click(browser.find_all(".blogpost-titles")[index]);
    // Going from index 1 to 2 also checks that the unread post clears the reader instead of
    // leaving the far one in it.
    EXPECT_EQ(reader(), html) << index;
  }
}

// Only a list that decodes replaces the one kept; an unreadable answer leaves it for later.
TEST_F(Blog, AnAnswerThatIsNoListIsNotKept) {
  browser.serve("/blogpost", 200, posts);
  browser.open(app, "/blog");
  browser.serve("/blogpost", 500, "<html>oops</html>");
  browser.reload_page();
  // The unreadable answer leaves the bare heading, not the kept list. That list returns once the
  // request itself fails, which proves it wasn't overwritten.
  EXPECT_EQ(titles(), std::vector<std::string>{"Posts"});
  browser.serve_error("/blogpost", "Failed to fetch");
  browser.reload_page();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Posts", "Second", "First"}));
}

}  // namespace
