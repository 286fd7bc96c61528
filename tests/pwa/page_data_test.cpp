// Data in pages: a resource that keeps only its latest load's answer, a derived value computed
// again only when its inputs change, and an error boundary that shows its fallback for a
// failed subtree, on the server and in the browser, and logs the failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/derived.h"
#include "pwa/error_boundary.h"
#include "pwa/json/records.h"
#include "pwa/resource.h"
#include "pwa/testing/fake_browser.h"
#include "tests/support/server_html.h"

namespace words {

// Serves as both the request and the answer of echo below, so it is converted in both directions.
struct Word {
  std::string text;
};
pwa::JsonValue to_json_value(const Word& word) {
  return pwa::JsonValue::make_object().set("text", pwa::JsonValue::make_string(word.text));
}
// Anything but an object is refused before the member is read; after that the result is whatever
// read_member reports for "text", which it reads straight into word.
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, Word& word) {
  if (!json.is_object()) return pwa::Error{"a word is an object"};
  return pwa::read_member(json, "text", "word", word.text);
}
constexpr pwa::Endpoint<Word, Word> echo{"/api/echo", pwa::Method::post};

}  // namespace words

namespace {

using namespace pwa;
using pwa::testing::FakeBrowser;
using test_support::server_html;

constexpr const char* echo_url = "http://localhost:8000/api/echo";

class EchoPage final : public ComponentOf<EchoPage> {
 public:
  // Shows "-" as long as the resource has no value, so the text tells an answered load from one
  // still waiting. Both buttons load into the same resource, which lets the second click overtake
  // the first.
  Node render() override {
    return div().body(p().cls("word").text(echoed.value() ? echoed.value()->text : "-"),
                      button().cls("one").on_click(
                          [this](Context& c, Event&) { echoed.load(c, words::echo, {"one"}); }),
                      button().cls("two").on_click(
                          [this](Context& c, Event&) { echoed.load(c, words::echo, {"two"}); }));
  }
  Resource<words::Word> echoed;
};

TEST(ResourceInBrowser, KeepsTheAnswerToItsLatestLoadOnly) {
  App app;
  app.route<EchoPage>("/");
  FakeBrowser browser;
  // Held before the clicks, so both requests stay open and the test decides the order of their
  // answers.
  browser.hold(echo_url);
  browser.open(app, "/");
  browser.click(browser.find(".one"));
  browser.click(browser.find(".two"));
  // An assertion that stops the test, as the two indexes below need both requests to be there.
  ASSERT_EQ(browser.requests().size(), 2U);
  // Request 1 is the click on "two", the latest load. Its answer comes first and request 0's last,
  // so a resource that simply stored each answer on arrival would end up showing "one".
  browser.requests()[1].answer(HttpResponse{200, R"({"text":"two"})"});
  browser.requests()[0].answer(HttpResponse{200, R"({"text":"one"})"});
  browser.run_until_idle();
  EXPECT_EQ(browser.find(".word")->inner_text(), "two") << "the older answer came last";
}

TEST(DerivedValue, IsComputedAgainOnlyWhenAnInputChanges) {
  Derived<std::string, std::string, int> joined;
  auto get = [&](const std::string& word, int times) {
    // The inputs are passed beside the function that reads them: a change is noticed through these
    // arguments, so each value the function uses has to be among them.
    return joined.get(
        [&] {
          std::string out;
          for (int i = 0; i < times; ++i) out += word;
          return out;
        },
        word, times);
  };
  struct Step {
    const char* word;
    int times;
    const char* value;
    // The running total of computations, not whether this step computed.
    unsigned computed;
  };
  // Each repeated step leaves the total alone. Going from ("ab", 2) to ("ab", 3) changes only the
  // number and raises it to 2; going on to ("c", 3) changes only the word and raises it to 3.
  const std::vector<Step> steps = {
      {"ab", 2, "abab", 1}, {"ab", 2, "abab", 1}, {"ab", 3, "ababab", 2},
      {"c", 3, "ccc", 3},   {"c", 3, "ccc", 3},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(get(step.word, step.times), step.value);
    EXPECT_EQ(joined.computed(), step.computed) << step.word << step.times;
  }
}

// Fails from its route hook when told to, or when clicked.
class Fragile final : public ComponentOf<Fragile> {
 public:
  static auto configuration() { return fields(&Fragile::Ibroken); }
  void on_route(Context& context) override {
    if (Ibroken) context.fail("fragile is broken");
  }
  Node render() override {
    return button().cls("fragile").text("fine").on_click(
        [](Context& context, Event&) { context.fail("fragile broke when clicked"); });
  }
  bool Ibroken = false;
};

class GuardedPage final : public ComponentOf<GuardedPage> {
 public:
  // The fragile button sits one level inside the boundary's child, so a failure has to take the
  // whole "inside" div away, while "outside" is beyond the boundary and must stay.
  Node render() override {
    Fragile fragile;
    fragile.Ibroken = broken;
    return div().body(ErrorBoundary()
                          .Child(div().cls("inside").body(fragile))
                          .Fallback(p().cls("fallback").text("cannot show this")),
                      p().cls("outside").text("the rest"));
  }
  // Static because the route is given only the page's type, leaving a test no instance to set. The
  // tests share it, so each sets it before it builds a page.
  static inline bool broken = false;
};

TEST(ErrorBoundaryOnServer, WritesTheFallbackInPlaceOfAFailedSubtree) {
  GuardedPage::broken = true;
  // The boundary adds no element of its own: either the fallback or the child stands directly in
  // the outer div.
  EXPECT_EQ(
      server_html(Node(GuardedPage())),
      R"(<div><p class="fallback">cannot show this</p><p class="outside">the rest</p></div>)");
  GuardedPage::broken = false;
  EXPECT_EQ(server_html(Node(GuardedPage())),
            R"(<div><div class="inside"><button class="fragile">fine</button></div>)"
            R"(<p class="outside">the rest</p></div>)");
}

TEST(ErrorBoundaryInBrowser, ShowsTheFallbackAndLogsTheFailure) {
  // The page has to open whole, so that the failure comes from the click handler and not from the
  // route hook.
  GuardedPage::broken = false;
  App app;
  app.route<GuardedPage>("/");
  FakeBrowser browser;
  browser.open(app, "/");
  browser.click(browser.find(".fragile"));
  EXPECT_EQ(browser.find(".fragile"), nullptr);
  EXPECT_EQ(browser.find(".fallback")->inner_text(), "cannot show this");
  EXPECT_EQ(browser.find(".outside")->inner_text(), "the rest");
  // Compares the whole log: the failure is recorded once, with the message given to fail.
  EXPECT_EQ(browser.errors(), (std::vector<std::string>{"fragile broke when clicked"}));
}

}  // namespace
