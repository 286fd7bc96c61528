// The reading list on the server (its pages rendered with their books, 404 where no book is)
// and in FakeBrowser (hydration without a request, navigation, the form, filter, order, check
// boxes kept across a reload, and the list's loading and error states).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/reading/reading_app.h"
#include "examples/reading/server/catalog.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;
namespace http = pwa::server::http;

// Answers are set and requests counted by these full addresses, on the same host and port that
// serve() names in its Host header.
constexpr const char* books_url = "http://localhost:8000/api/books";
constexpr const char* add_url = "http://localhost:8000/api/books/add";

struct Served {
  int status;
  std::string document;
};

// Joins a real site over a real catalog to a fake browser, which do not talk to each other: site_
// renders from catalog_, while browser_ gives only the answers a test has set. A test that changes
// the catalog must therefore serve the list again for the browser to see it.
class Reading : public ::testing::Test {
 protected:
  Reading() {
    reading::add_catalog_endpoints(endpoints_, catalog_);
    site_.set_endpoints(&endpoints_);
    // The list is turned into JSON here, once, so a book added to catalog_ later is not in this
    // answer.
    browser_.serve(books_url, 200, to_json(to_json_value(catalog_.list())));
  }

  // Hands the request straight to the site, with no socket between, and keeps the two parts of the
  // answer that the tests look at.
  Served serve(const char* target) {
    pwa::server::Request request{http::verb::get, target, 11};
    request.set(http::field::host, "localhost:8000");
    auto answer = pwa::server::to_response(site_.handle(request));
    return {static_cast<int>(answer.result_int()), answer.body()};
  }

  // Opens `path` as a visitor's browser would: the server's page, then the app taking it over.
  void visit(const char* path) {
    auto served = serve(path);
    // The container and #app close together; the server's answers follow them.
    auto start = served.document.find(R"(<div id="app-pre-render">)") +
                 std::string_view(R"(<div id="app-pre-render">)").size();
    // The search from the end finds the last closing pair, so nested elements that close together
    // inside the page do not cut the markup short.
    browser_.serve_page_markup(
        served.document.substr(start, served.document.rfind("</div></div>") - start));
    // Set before open(), so that the app finds the answers when it starts and need not ask for the
    // list.
    browser_.serve_server_answers(
        between(served.document, R"(<script type="application/json" id="pwa-server-answers">)",
                "</script>"));
    browser_.open(app_, path);
  }

  // Gives what lies between the first `start` and the next `end`, or an empty string when `start`
  // is not there. With "a[b]c", "[" and "]", `from` goes from 1 to 2, the end is found at 3, and
  // one character, "b", is returned. Without an `end` the rest of the text is returned, since
  // substr() stops at the end of the string.
  static std::string between(const std::string& text, std::string_view start,
                             std::string_view end) {
    auto from = text.find(start);
    if (from == std::string::npos) return "";
    from += start.size();
    return text.substr(from, text.find(end, from) - from);
  }

  // Joins the titles in page order with "|", so that one comparison checks both which books are
  // shown and their order.
  std::string titles() {
    std::string out;
    for (auto* title : browser_.find_all(".book .title")) {
      if (!out.empty()) out += "|";
      out += title->inner_text();
    }
    return out;
  }

  // Picks the console lines that start with "hydration"; the tests take none of them to mean that
  // the app accepted the server's markup as it was.
  std::vector<std::string> hydration_lines() const {
    std::vector<std::string> lines;
    for (const auto& line : browser_.console()) {
      if (line.starts_with("hydration")) lines.push_back(line);
    }
    return lines;
  }

  // The order of these members matters: site_ is built from app_'s router, and the endpoints refer
  // to catalog_. Members are destroyed in reverse, so the site goes before the endpoints it points
  // to, and those before the catalog.
  pwa::App app_ = reading::reading_app();
  reading::Catalog catalog_;
  pwa::server::Endpoints endpoints_;
  pwa::server::Site site_{app_.router(), reading::reading_shell(), "no-static-folder"};
  FakeBrowser browser_;
};

TEST_F(Reading, TheServerWritesTheBookPageWithItsBook) {
  auto served = serve("/book/2");
  EXPECT_EQ(served.status, 200);
  EXPECT_NE(served.document.find(R"(<div class="book"><h1 class="title">Middlemarch</h1>)"
                                 R"(<p class="author">by George Eliot</p></div>)"),
            std::string::npos)
      << served.document;
  EXPECT_NE(served.document.find("<title>Middlemarch - Reading list</title>"), std::string::npos);
}

TEST_F(Reading, AnAddressWithoutABookIsAnswered404) {
  // In turn: an empty id, an id no book has (the catalog starts with 1 to 4), an id that is not a
  // number, a segment too many, and a path with no route.
  for (const char* target : {"/book/", "/book/99", "/book/abc", "/book/2/more", "/shelf"}) {
    auto served = serve(target);
    EXPECT_EQ(served.status, 404) << target;
    EXPECT_NE(served.document.find(R"(class="missing")"), std::string::npos) << target;
  }
}

TEST_F(Reading, TheBrowserTakesTheBookPageOverWithoutAskingAgain) {
  visit("/book/2");
  EXPECT_EQ(browser_.find(".book .title")->inner_text(), "Middlemarch");
  EXPECT_EQ(browser_.count_requests(books_url), 0) << "the server's answer is reused";
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(hydration_lines().empty()) << hydration_lines().front();
  // No element is created because the app takes over the nodes that the server's markup made.
  EXPECT_EQ(browser_.writes_when_shown(FakeBrowser::DomEdit::create_element), 0);
}

TEST_F(Reading, ALinkToABookShowsItsPageInPlace) {
  visit("/");
  EXPECT_TRUE(hydration_lines().empty()) << hydration_lines().front();
  browser_.click(browser_.find_all(".book .title")[1]);  // by title: Invisible Cities second
  // The second row by title is the catalog's third book, so the address has id 3 and not the row's
  // position.
  EXPECT_EQ(browser_.url(), "http://localhost:8000/book/3");
  EXPECT_EQ(browser_.reloads(), 0);
  EXPECT_EQ(browser_.find(".book .title")->inner_text(), "Invisible Cities");
  EXPECT_EQ(browser_.title(), "Invisible Cities - Reading list");

  browser_.click(browser_.find(".back"));
  EXPECT_EQ(titles(), "Beloved|Invisible Cities|Middlemarch|The Left Hand of Darkness");
}

TEST_F(Reading, TheFormSaysWhatIsMissingAsYouType) {
  visit("/");
  EXPECT_EQ(browser_.find(".problem"), nullptr) << "nothing said before typing";
  browser_.type(browser_.find(".new-book .title"), "Dune");
  // Typing and then emptying the field leaves it touched and empty, which is when its problem is
  // shown.
  browser_.type(browser_.find(".new-book .title"), "");
  EXPECT_EQ(browser_.find(".title-problem")->inner_text(), "A title is needed");
  EXPECT_EQ(browser_.find(".author-problem"), nullptr) << "the author is not typed in yet";
  // One character more than the 80 allowed.
  browser_.type(browser_.find(".new-book .title"), std::string(81, 'x'));
  EXPECT_EQ(browser_.find(".title-problem")->inner_text(), "A title has at most 80 characters");

  // Sending the form shows the author's problem too, though nothing was typed into that field.
  browser_.submit(browser_.find(".new-book"));
  EXPECT_EQ(browser_.find(".author-problem")->inner_text(), "An author is needed");
  EXPECT_EQ(browser_.count_requests(add_url), 0) << "nothing sent while a field is wrong";
}

TEST_F(Reading, AnAddedBookIsSentThenShownInTheList) {
  visit("/");
  browser_.type(browser_.find(".new-book .title"), "Dune");
  browser_.type(browser_.find(".new-book .author"), "Frank Herbert");
  EXPECT_EQ(browser_.find(".problem"), nullptr);
  // The answer is held back so that the form can be looked at while the request is under way.
  browser_.hold(add_url);
  browser_.submit(browser_.find(".new-book"));
  ASSERT_EQ(browser_.count_requests(add_url), 1);
  auto& sent = browser_.requests().back();
  EXPECT_EQ(sent.request.method, "POST");
  EXPECT_EQ(sent.request.body, R"({"title":"Dune","author":"Frank Herbert"})");
  EXPECT_NE(browser_.find("button[disabled]"), nullptr) << "no second send meanwhile";

  // The browser's request does not reach catalog_, so the test adds the book itself. The longer
  // list is served before the held request is answered, so that a list fetched after the answer
  // already has Dune, whose id comes from the same add().
  auto added = catalog_.add({"Dune", "Frank Herbert"});
  browser_.serve(books_url, 200, to_json(to_json_value(catalog_.list())));
  sent.answer(pwa::HttpResponse{200, to_json(to_json_value(*added))});
  browser_.run_until_idle();
  EXPECT_EQ(titles(), "Beloved|Dune|Invisible Cities|Middlemarch|The Left Hand of Darkness");
  EXPECT_EQ(browser_.find(".new-book .title")->value(), "");
}

TEST_F(Reading, ABookTheServerRefusesSaysWhy) {
  visit("/");
  // The fields typed below pass the form's own checks, so the request is sent and the refusal can
  // come only from this answer. The page puts "Not added: " before the server's message.
  browser_.serve(add_url, 400, R"({"error":"A title is needed"})");
  browser_.type(browser_.find(".new-book .title"), "Dune");
  browser_.type(browser_.find(".new-book .author"), "Frank Herbert");
  browser_.submit(browser_.find(".new-book"));
  EXPECT_EQ(browser_.find(".add-problem")->inner_text(), "Not added: A title is needed");
  EXPECT_EQ(browser_.find(".new-book .title")->value(), "Dune") << "nothing typed is lost";
}

TEST_F(Reading, TheFilterAndTheOrderKeepEachRowItsNode) {
  visit("/");
  // Matches only "George Eliot": the filter looks at authors as well as titles and ignores case.
  browser_.type(browser_.find(".filter"), "ELI");
  EXPECT_EQ(titles(), "Middlemarch");
  browser_.type(browser_.find(".filter"), "");
  // Kept in title order, so rows[2] is Middlemarch, to be compared with the nodes after sorting.
  auto rows = browser_.find_all(".book");

  // Filtering changed which rows were shown, so the count starts again here and covers the two
  // changes of order alone.
  browser_.reset_writes();
  browser_.choose(browser_.find(".order"), "newest");
  // Newest first means ids 4, 3, 2, 1, which for these four books is also their order by title.
  EXPECT_EQ(titles(), "Beloved|Invisible Cities|Middlemarch|The Left Hand of Darkness");
  browser_.choose(browser_.find(".order"), "author");
  // Authors are compared by their whole name, first name first: George, Italo, Toni, Ursula.
  EXPECT_EQ(titles(), "Middlemarch|Invisible Cities|Beloved|The Left Hand of Darkness");
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::create_element), 0) << "rows are moved, not made";
  EXPECT_GT(browser_.writes(FakeBrowser::WriteEffect::move), 0);
  auto reordered = browser_.find_all(".book");
  EXPECT_EQ(reordered[0], rows[2]) << "Middlemarch keeps its node";
  EXPECT_TRUE(browser_.find("option[value=author]")->selected());
}

TEST_F(Reading, ReadBooksAreKeptAcrossAReload) {
  visit("/");
  browser_.click(browser_.find_all(".book .read")[2]);  // Middlemarch
  // What is stored is a JSON array of book ids. Middlemarch has id 2 and is also at index 2 of the
  // rows by title.
  EXPECT_EQ(browser_.storage()["reading-read"], "[2]");
  EXPECT_EQ(browser_.find(".count")->inner_text(), "1 of 4 read");

  browser_.reload_page();
  EXPECT_TRUE(browser_.find_all(".book .read")[2]->checked());
  EXPECT_FALSE(browser_.find_all(".book .read")[0]->checked());
  EXPECT_EQ(browser_.find(".count")->inner_text(), "1 of 4 read");
}

TEST_F(Reading, TheListSaysWhileItLoadsAndWhenItCannotThenTriesAgain) {
  // Opened without visit(), the page has no server answers to start from, so it must ask for the
  // list; holding that request keeps the loading state on screen.
  browser_.hold(books_url);
  browser_.open(app_, "/");
  EXPECT_EQ(browser_.find(".loading")->inner_text(), "Loading the books...");

  browser_.serve_error(books_url, "connection refused");
  browser_.requests().back().answer(pwa::Error{"connection refused"});
  browser_.run_until_idle();
  EXPECT_EQ(browser_.find(".error p")->inner_text(),
            "Could not load the books: connection refused");

  // The list is served again before the click, so that the second try succeeds.
  browser_.serve(books_url, 200, to_json(to_json_value(catalog_.list())));
  browser_.click(browser_.find(".retry"));
  EXPECT_EQ(browser_.find(".error"), nullptr);
  EXPECT_EQ(browser_.find_all(".book").size(), 4U);
}

}  // namespace
