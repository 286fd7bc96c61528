// Routes with parameters: which page a path finds and what its pattern captures, the address
// and parameters a page reads on the server, at hydration and after every navigation in the
// browser, and the 404 answers for paths no route has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;
using pwa::testing::FakeBrowser;
namespace http = pwa::server::http;

// Each page shows its name and what its route hook read from the address.
template <const char* Name>
class Shown : public ComponentOf<Shown<Name>> {
 public:
  // The hook copies what it reads into fields because render gets no Context. A render before the
  // hook would show empty spans, which is what the takeover test relies on.
  void on_route(Context& context) override {
    id = context.route_param("id");
    rest = context.route_param("rest");
    url = context.page_url();
    ++routes;
  }
  // The page's name has to be the first class, since page_class reads it from there. The link to
  // /book/8 comes before the one to /nowhere, so a plain ".book a" finds the former.
  Node render() override {
    return div().cls(Name).body(span().cls("id").text(id), span().cls("rest").text(rest),
                                span().cls("url").text(url),
                                a().attr("href", "/book/8").text("next"),
                                a().cls("nowhere").attr("href", "/nowhere").text("nowhere"));
  }
  std::string id, rest, url;
  int routes = 0;
};

// A string literal can't be a template argument, but a constexpr array with static storage can.
// Each array makes Shown a type of its own, which lets a dynamic_cast tell the pages apart.
constexpr char home_name[] = "home";
constexpr char book_name[] = "book";
constexpr char new_book_name[] = "new-book";
constexpr char files_name[] = "files";
constexpr char missing_name[] = "missing";
using Home = Shown<home_name>;
using Book = Shown<book_name>;
using NewBook = Shown<new_book_name>;
using Files = Shown<files_name>;
using Missing = Shown<missing_name>;

// A book page whose route hook finds no book for some ids.
class CheckedBook final : public ComponentOf<CheckedBook> {
 public:
  void on_route(Context& context) override {
    // Calling not_found doesn't stop the page from rendering: /checked/8 is answered with 404 and
    // still holds the paragraph from render.
    if (context.route_param("id") != "7") context.not_found();
  }
  Node render() override { return p().text("a book"); }
};

// /book/:id is bound before /book/new, so the table can tell a preference for exact paths from a
// first match in binding order.
App routed_app() {
  App app;
  app.route<Home>("/");
  app.route<Book>("/book/:id");
  app.route<NewBook>("/book/new");
  app.route<Files>("/files/*rest");
  app.route<CheckedBook>("/checked/:id");
  return app;
}

std::string page_class(const RoutedPage& routed) {
  if (!routed.page) return "";
  // The page's render names it by its class.
  Node rendered = routed.page->render();
  // With a single class there is no space, find gives npos and substr takes the whole text: "book"
  // stays "book".
  return rendered.classes().substr(0, rendered.classes().find(' '));
}

TEST(Routes, APathFindsItsPageAndWhatItsPatternCaptured) {
  App app = routed_app();
  struct Case {
    const char* path;
    const char* page;  // "" for none
    const char* id;
    const char* rest;
  };
  // The two kinds of parameter differ. :id takes one segment that isn't empty, so /book/7/more has
  // no page. *rest takes what follows the slash, further slashes included, and may be empty:
  // /files/ matches with "", but /files lacks the slash and doesn't.
  const std::vector<Case> cases = {
      {"/", "home", "", ""},
      {"/book/7", "book", "7", ""},
      {"/book/new", "new-book", "", ""},  // bound exactly: wins over the pattern bound before it
      {"/book/", "", "", ""},             // a parameter is never empty
      {"/book", "", "", ""},
      {"/book/7/", "", "", ""},
      {"/book/7/more", "", "", ""},
      {"/books/7", "", "", ""},
      {"/files/", "files", "", ""},
      {"/files/a/b.txt", "files", "", "a/b.txt"},
      {"/files", "", "", ""},
  };
  for (const auto& c : cases) {
    auto routed = app.router().route_for(c.path);
    EXPECT_EQ(page_class(routed), c.page) << c.path;
    EXPECT_EQ(routed.params.get("id"), c.id) << c.path;
    EXPECT_EQ(routed.params.get("rest"), c.rest) << c.path;
    EXPECT_EQ(app.router().has_page(c.path), *c.page != '\0') << c.path;
  }
  // Only the exact paths are what a static copy can hold.
  EXPECT_EQ(app.router().paths(), (std::vector<std::string>{"/", "/book/new"}));
}

struct ServerAnswer {
  int status;
  std::string body;
};

// Each call builds a new Site over the app's router, so a page set with not_found between two
// calls is seen by the second. The request carries no Host field.
ServerAnswer served(const App& app, const char* target) {
  server::Site site(app.router(), server::Shell{}, "no-static-folder");
  auto answer = server::to_response(site.handle(server::Request{http::verb::get, target, 11}));
  return {static_cast<int>(answer.result_int()), answer.body()};
}

TEST(RoutesOnServer, APageReadsItsParametersAndTheAddressAskedFor) {
  App app = routed_app();
  auto answer = served(app, "/book/7?from=list");
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find(R"(<span class="id">7</span>)"), std::string::npos);
  EXPECT_NE(answer.body.find(R"(<span class="url">http:///book/7?from=list</span>)"),
            std::string::npos)
      << answer.body;
}

TEST(RoutesOnServer, APathWithoutARouteIsTheNotFoundPageWith404) {
  App app = routed_app();
  EXPECT_EQ(served(app, "/book/").status, 404);
  EXPECT_EQ(served(app, "/book/").body, "404 page not found\n") << "no not-found page: plain text";

  app.not_found(Missing());
  auto answer = served(app, "/book/");
  EXPECT_EQ(answer.status, 404);
  EXPECT_NE(answer.body.find(R"(<div class="missing">)"), std::string::npos);
  EXPECT_EQ(served(app, "/book/7").status, 200);
}

TEST(RoutesOnServer, APageWhoseHookFindsNothingIsAnsweredWith404) {
  App app = routed_app();
  EXPECT_EQ(served(app, "/checked/7").status, 200);
  auto answer = served(app, "/checked/8");
  EXPECT_EQ(answer.status, 404);
  EXPECT_NE(answer.body.find("<p>a book</p>"), std::string::npos) << "shown as rendered";
}

TEST(RoutesInBrowser, TheRouteHookRunsAtTheFirstLoadAndAfterEveryNavigation) {
  App app = routed_app();
  app.not_found(Missing());
  FakeBrowser browser;
  browser.open(app, "/book/7?from=list");
  EXPECT_EQ(browser.find(".book .id")->inner_text(), "7");
  EXPECT_EQ(browser.find(".book .url")->inner_text(), "http://localhost:8000/book/7?from=list");

  browser.click(browser.find(".book a"));
  EXPECT_EQ(browser.url(), "http://localhost:8000/book/8");
  EXPECT_EQ(browser.reloads(), 0) << "followed in place";
  EXPECT_EQ(browser.find(".book .id")->inner_text(), "8");
  // The cast gives null if some other page is showing, so the check has to stop the test before
  // routes is read.
  auto* page = dynamic_cast<Book*>(browser.engine().page());
  ASSERT_NE(page, nullptr);
  // The hook also ran for /book/7, so a count of 1 shows that /book/8 got a page object with a
  // count of its own.
  EXPECT_EQ(page->routes, 1) << "once per address";

  browser.back();
  EXPECT_EQ(browser.find(".book .id")->inner_text(), "7");

  browser.click(browser.find(".book .nowhere"));
  EXPECT_NE(browser.find(".missing"), nullptr);
  EXPECT_EQ(browser.reloads(), 0);
}

TEST(RoutesInBrowser, TakingOverTheServersPageRunsTheRouteHookBeforeTheFirstRender) {
  App app = routed_app();
  auto answer = served(app, "/files/a/b");
  auto start = answer.body.find(R"(<div id="app-pre-render">)");
  ASSERT_NE(start, std::string::npos);
  start += std::string_view(R"(<div id="app-pre-render">)").size();
  // Searching for the container's end together with the body's skips the closing tags of the
  // page's own divs.
  auto end = answer.body.find("</div></body>", start);
  FakeBrowser browser("http://");
  browser.serve_page_markup(answer.body.substr(start, end - start));
  browser.open(app, "/files/a/b");
  EXPECT_EQ(browser.find(".files .rest")->inner_text(), "a/b");
  // A hook run too late would render an empty rest against the served "a/b", so the console must
  // hold no line about hydration.
  for (const auto& line : browser.console())
    EXPECT_EQ(line.find("hydration"), std::string::npos) << line;
}

}  // namespace
