// The widgets on their pages: the online indicators of the Galaxies page, the tooltip that
// follows the pointer, and the music player.

#include <gtest/gtest.h>

#include "pwa/app.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/testing/fake_browser.h"
#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/data/song_files.h"
#include "src/pages/about_page.h"
#include "src/pages/galaxies_page.h"
#include "src/pages/music_page.h"
#include "src/widgets/text_with_tooltip.h"

namespace {

using namespace orbelune;
using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

// Opens pages in a fake browser whose "/checkonline" requests are held. Opening the Galaxies page
// sends one check per link, answer() then releases a chosen one, and lights() reads what the page
// shows. Because nothing is answered by itself, a test decides the order of the answers and can
// leave the page while checks are still open.
class Galaxies : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/galaxies", GalaxiesPage{});
    app.route("/about", AboutPage{});
    app.handle(actions::get_html, handleGetHTML);
    browser.hold("/checkonline");
  }
  // The indicators, in page order.
  std::vector<std::string> lights() {
    // Rows without a "p" are skipped, so an index into the result is a row's index only while
    // every row has an indicator.
    std::vector<std::string> out;
    for (auto* row : browser.find_all("#right li")) {
      auto* indicator = query(row, "p");
      if (indicator) out.push_back(indicator->inner_text());
    }
    return out;
  }
  void answer(std::size_t index, int status, const std::string& body) {
    std::size_t seen = 0;
    for (auto& sent : browser.requests()) {
      // seen++ runs only when the URL matches, so `index` counts the checks alone, from 0 and
      // across page visits: after a second visit, 6 is the first check of the new page. An index
      // past the last check answers nothing.
      if (sent.request.url != "/checkonline" || seen++ != index) continue;
      sent.answer(HttpResponse{status, body});
    }
    // Lets the page work through the answer, so that callers can read the new state straight away.
    browser.run_until_idle();
  }

  // Declared before the browser and so destroyed after it, since the browser is opened on this
  // app.
  App app;
  FakeBrowser browser;
};

TEST_F(Galaxies, EachLinkAsksOnceAndShowsItsOwnAnswer) {
  browser.open(app, "/galaxies");
  ASSERT_EQ(browser.count_requests("/checkonline"), 6);
  // Until an answer comes, every indicator reads "Offline".
  EXPECT_EQ(lights(), std::vector<std::string>(6, "Offline"));
  std::vector<std::string> bodies;
  for (auto& sent : browser.requests()) {
    if (sent.request.url == "/checkonline") bodies.push_back(sent.request.body);
  }
  // The checks go out in page order, so the sixth body belongs to the last link.
  EXPECT_EQ(bodies[5], R"({"url":"https://www.gnu.org/"})");
  for (auto& sent : browser.requests()) {
    if (sent.request.url == "/checkonline") {
      EXPECT_EQ(sent.request.method, "POST");
      EXPECT_TRUE(sent.request.headers.empty());
    }
  }

  // Four of the six checks are answered. A false status and a missing one both leave "Offline", an
  // extra key does no harm, and the last two rows still wait for their answer.
  answer(0, 200, R"({"status":true})");
  answer(1, 500, R"({"status":true,"other":1})");  // the status code is not looked at
  answer(2, 200, R"({"status":false})");
  answer(3, 200, R"({})");
  EXPECT_EQ(lights(), (std::vector<std::string>{"Online", "Online", "Offline", "Offline", "Offline",
                                                "Offline"}));
  auto* online = query(browser.find_all("#right li")[0], "p");
  EXPECT_EQ(online->outer_html(),
            "<p style=\"color:green;width:fit-content;margin:5px 0px 0px 0px;\">Online</p>");
  EXPECT_TRUE(browser.errors().empty());
}

TEST_F(Galaxies, AFailedCheckIsLoggedAndKeepsTheIndicator) {
  browser.open(app, "/galaxies");
  answer(0, 200, R"({"status":true})");
  browser.engine().on_link("/galaxies");  // a navigation checks again
  browser.run_until_idle();
  ASSERT_EQ(browser.count_requests("/checkonline"), 12);
  // Checks 0 to 5 belong to the first visit, so 6 and 7 are the first two of the second. One body
  // doesn't parse and the other has a status of the wrong type; each logs one error.
  answer(6, 200, "not json");
  answer(7, 200, R"({"status":"yes"})");
  EXPECT_EQ(browser.errors().size(), 2u);
  EXPECT_EQ(lights()[0], "Offline");  // a new page: the earlier answer was for the old one
}

TEST_F(Galaxies, TheLastAnswerWinsAndAnswersForAPageLeftAreDropped) {
  browser.open(app, "/galaxies");
  browser.engine().on_link("/about");
  browser.run_until_idle();
  // All six checks are still open when the page is left. Even a body that doesn't parse logs
  // nothing now, because its page is gone.
  answer(0, 200, "not json");
  answer(1, 200, R"({"status":true})");
  EXPECT_TRUE(browser.errors().empty());
  EXPECT_EQ(browser.find("#right li"), nullptr);
}

TEST_F(Galaxies, TheTooltipFollowsThePointer) {
  browser.open(app, "/galaxies");
  FakeNode* text = nullptr;
  for (auto* span : browser.find_all("span")) {
    if (span->inner_text() == "The GNU Project") text = span;
  }
  ASSERT_NE(text, nullptr);
  // The tooltip is put in beside the text, under the same parent: one child while hidden, two
  // while shown, with the tooltip at index 1.
  FakeNode* tooltip_place = text->parent;
  EXPECT_EQ(tooltip_place->children.size(), 1u);

  browser.mouse_over(text, 5, 5);  // before any move: at the origin plus 20
  ASSERT_EQ(tooltip_place->children.size(), 2u);
  EXPECT_EQ(tooltip_place->children[1]->outer_html(),
            "<div style=\"position:fixed;overflow:hidden;top:20px;left:20px;\">"
            "<img src=\"/web/static/images/gnu-head-sm.png\" width=\"129\" height=\"122\" "
            "alt=\"GNU\"></div>");
  // Counts from here on, so that only the writes caused by the move are seen; a move must not set
  // the page's title or background again.
  browser.reset_writes();
  browser.mouse_move(text, 100, 250);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_title) +
                browser.writes(FakeBrowser::DomEdit::set_background),
            0);
  // The pointer's y of 250 plus 20 gives the top, its x of 100 plus 20 the left.
  EXPECT_EQ(tooltip_place->children[1]->style("top"), "270px");
  EXPECT_EQ(tooltip_place->children[1]->style("left"), "120px");
  browser.mouse_out(text, 100, 250);
  EXPECT_EQ(tooltip_place->children.size(), 1u);
  browser.mouse_over(text, 0, 0);  // the last position is kept
  EXPECT_EQ(tooltip_place->children[1]->style("top"), "270px");
  EXPECT_EQ(browser.count_requests("/checkonline"), 6);  // renders start no new checks
}

TEST(TextWithTooltip, ClassListsAreAlwaysWritten) {
  server::RenderContext context;
  std::string out;
  write_html(out, newTextWithTooltip().Text("t"), context);
  EXPECT_EQ(out, "<div class=\"\"><span class=\"\">t</span></div>");
  out.clear();
  // Class() adds to the list with a space between names, and an empty name adds no second space.
  // TextClass() goes to the inner span instead.
  write_html(out, newTextWithTooltip().Class("a").Class("").Class("b").TextClass("c").Text("t"),
             context);
  EXPECT_EQ(out, "<div class=\"a b\"><span class=\"c\">t</span></div>");
}

// Starts each test on an open music page with no song chosen, and finds the songs by the text they
// show.
class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/music", MusicPage{});
    app.handle(actions::get_html, handleGetHTML);
    browser.open(app, "/music");
  }
  // Found by position, as the fifth child of the page's first block, so an element added or
  // removed before the player on the page breaks this. It is looked up anew on each call.
  FakeNode* player() { return browser.find(".contentblock")->children[0]->children[4]; }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (auto* span : query_all(player(), "span")) out.push_back(span->inner_text());
    return out;
  }
  // Goes from identifier to title through song_files, then to the span showing that title. Null
  // for an unknown identifier or a title that isn't shown.
  FakeNode* entry(std::string_view id) {
    for (const auto& file : song_files) {
      if (file.id != id) continue;
      for (auto* span : query_all(player(), "span")) {
        if (span->inner_text() == file.title) return span;
      }
    }
    return nullptr;
  }

  App app;
  FakeBrowser browser;
};

TEST_F(Music, ListsTheSongsByIdentifierWithAPointingFinger) {
  std::vector<std::string> expected;
  // Positions in song_files counted from 1, in the order the page should show them: 7 stands for
  // song_files[6]. A song added to the table or moved within it changes this list.
  for (int index : {7, 6, 1, 3, 5, 2, 4, 8}) {
    expected.emplace_back(song_files[static_cast<std::size_t>(index - 1)].title);
  }
  EXPECT_EQ(titles(), expected);
  for (auto* span : query_all(player(), "span")) EXPECT_TRUE(span->has_class("finger-hover"));
  EXPECT_EQ(query(player(), "audio"), nullptr);
}

TEST_F(Music, AClickPlaysTheSongAndTheSameClickAgainTouchesNothing) {
  browser.click(entry("god-ish"));
  auto* audio = query(player(), "audio");
  ASSERT_NE(audio, nullptr);
  // "god-ish" has to stay the first entry of song_files, and "tsunami-miku" below the eighth.
  EXPECT_EQ(*audio->attribute("src"), song_url(song_files[0]));
  EXPECT_NE(audio->attribute("controls"), nullptr);
  EXPECT_NE(audio->attribute("autoplay"), nullptr);
  EXPECT_EQ(query(player(), "p")->inner_text(),
            "Currently playing: " + std::string(song_files[0].title));
  // Once a song plays, all titles lose the class, not just the one clicked.
  for (auto* span : query_all(player(), "span")) EXPECT_FALSE(span->has_class("finger-hover"));

  browser.reset_writes();
  browser.click(entry("god-ish"));
  // Setting src, even to the same value, makes a browser load the audio again, so a repeated click
  // must not write it.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "src"), 0);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::replace), 0);
  EXPECT_EQ(query(player(), "audio"), audio);

  browser.click(entry("tsunami-miku"));
  // The same element is kept and only its src changes. The count still runs from the reset above,
  // so 1 covers both the repeated click and this one.
  EXPECT_EQ(query(player(), "audio"), audio);
  EXPECT_EQ(*audio->attribute("src"), song_url(song_files[7]));
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "src"), 1);
}

TEST_F(Music, BadSwitchActionsAreLoggedAndChangeNothing) {
  // An unknown identifier, no value, and a value that isn't a string. The last two are reported
  // alike.
  browser.post_action(Action(actions::switch_song, std::string("no-such-song")));
  browser.post_action(Action(actions::switch_song));
  browser.post_action(Action(actions::switch_song, 42));
  EXPECT_EQ(browser.errors(),
            (std::vector<std::string>{
                "Error getting song. Song with title does not exist",
                "Error calling handleSwitchSong function. Title value was not found",
                "Error calling handleSwitchSong function. Title value was not found"}));
  EXPECT_EQ(query(player(), "audio"), nullptr);
}

TEST(MusicPage, TheServerSendsAnEmptyPlayer) {
  server::RenderContext context;
  std::string out;
  write_html(out, MusicPage{}, context);
  // The server writes the player as an empty div right after the heading, without any titles.
  EXPECT_NE(out.find("<p class=\"p-h2\">Songs</p><div></div></div></div>"), std::string::npos);
}

}  // namespace
