// The browser engine against the in-memory browser: passes, reconciling, configuration versus
// state, dispatches, actions, the state store and navigation.

#include <gtest/gtest.h>

#include <optional>

#include "pwa/app.h"
#include "pwa/base/base64.h"
#include "pwa/component.h"
#include "pwa/event.h"
#include "pwa/storage.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;

// What the test components did, for the assertions.
struct Journal {
  // Kept in the order things happened; UpdatePasses compares the whole list, most other tests
  // count single lines.
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};
// Shared by all tests of this program, so a test that reads it has to empty it first; EngineTest
// does that in SetUp.
Journal journal;

// Shows the split the engine makes between what a parent hands down (Ilabel) and what the
// component keeps for itself (clicks). Every hook and render leaves a line with the label of that
// moment.
struct Counter final : ComponentOf<Counter> {
  std::string Ilabel;
  int clicks = 0;
  // Fields listed here are copied from the parent's new render into the mounted component.
  // `clicks` is not listed and so survives; listing it would reset it to 0 whenever the parent
  // renders.
  static auto configuration() { return fields(&Counter::Ilabel); }
  void on_mount(Context&) override { journal.add("mount counter " + Ilabel); }
  void on_update(Context&) override { journal.add("update counter " + Ilabel); }
  void on_dismount() override { journal.add("dismount counter " + Ilabel); }
  Node render() override {
    journal.add("render counter " + Ilabel);
    return span()
        .cls("counter")
        .attr("data-clicks", std::to_string(clicks))
        .on_click([this](Context&, Event&) { ++clicks; })
        .text(Ilabel);
  }
};

// The page around Counter: its own render count shows whether work on the child spreads upwards.
struct Home final : ComponentOf<Home> {
  std::string label = "a";
  int renders = 0;
  Node render() override {
    ++renders;
    journal.add("render home");
    // A new Counter with 0 clicks is built at each render, but it serves as a description: once a
    // counter is mounted, its configuration is taken over and the mounted object stays.
    Counter counter;
    counter.Ilabel = label;
    return div().id("home").body(counter, a().attr("href", "/other").text("other"),
                                 a().attr("href", "https://elsewhere.example/").text("away"));
  }
};

struct Other final : ComponentOf<Other> {
  // Leaves a line for each default construction, so a test can see when, and how often, the page
  // is built.
  Other() { journal.add("build other"); }
  void on_nav(Context&) override { journal.add("nav other"); }
  Node render() override { return p().id("other").text("other page"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before the routes are set, so that lines left by an earlier test are gone when this one
    // starts.
    journal = {};
    app.route("/", Home{});
    // Registered by type, unlike Home above, which is registered with a ready object.
    app.route<Other>("/other");
  }
  // The live page, for setting fields from outside. The cast is unchecked: it holds just while "/"
  // is shown, not after navigating to "/other".
  Home& home() { return static_cast<Home&>(*browser.engine().page()); }

  App app;
  FakeBrowser browser;
};

TEST_F(EngineTest, MountsThePageOfTheAddressAndRunsItsHooks) {
  browser.open(app, "/");
  // The counter adds no element of its own to the markup; its span stands directly in the page's
  // div.
  EXPECT_EQ(browser.body()->inner_html(),
            "<div id=\"home\"><span class=\"counter\" data-clicks=\"0\">a</span>"
            "<a href=\"/other\">other</a><a href=\"https://elsewhere.example/\">away</a></div>");
  EXPECT_EQ(journal.count("mount counter a"), 1);
}

TEST_F(EngineTest, AComponentRendersAgainAfterItsOwnHooksOnly) {
  browser.open(app, "/");
  // The counter's mount hook ran: it rendered at mount and after the hook. The page has no hook
  // of its own: mount and navigation gave it nothing to render again for.
  EXPECT_EQ(journal.count("render counter a"), 2);
  EXPECT_EQ(home().renders, 1);

  int before = home().renders;
  // No component here handles a resize, so there is nothing to render again.
  browser.resize(800);
  EXPECT_EQ(home().renders, before);
}

TEST_F(EngineTest, AnEventRendersItsOwnComponentOnceAndNotTheEnclosingOnes) {
  browser.open(app, "/");
  int before = home().renders;
  // Drops the lines from mounting, so the count below is that of the click alone.
  journal = {};
  browser.click(browser.find("span.counter"));
  EXPECT_EQ(*browser.find("span.counter")->attribute("data-clicks"), "1");
  EXPECT_EQ(journal.count("render counter a"), 1);
  EXPECT_EQ(home().renders, before);
}

TEST_F(EngineTest, AParentsRenderCopiesConfigurationAndKeepsState) {
  browser.open(app, "/");
  browser.click(browser.find("span.counter"));
  journal = {};
  home().label = "b";
  // Setting a field from the test is not an event and makes nothing render, so the page is marked
  // by hand and the pass is then run.
  home().invalidate();  // renders the page, which hands down "b"
  browser.run_until_idle();
  EXPECT_EQ(browser.find("span.counter")->inner_text(), "b");
  // The click made before the parent's render is still there, while the label has changed from "a"
  // to "b".
  EXPECT_EQ(*browser.find("span.counter")->attribute("data-clicks"), "1");
  // A changed configuration calls the update hook of the mounted counter; a second mount would
  // mean that it had been replaced and its state lost.
  EXPECT_EQ(journal.count("update counter b"), 1);
  EXPECT_EQ(journal.count("mount counter b"), 0);

  journal = {};
  home().invalidate();  // the same label again: neither the hook nor a render of the counter
  browser.run_until_idle();
  EXPECT_EQ(journal.count("render home"), 1);
  EXPECT_EQ(journal.count("update counter b"), 0);
  EXPECT_EQ(journal.count("render counter b"), 0);
}

TEST_F(EngineTest, AnUnchangedAttributeIsNeverWrittenAgain) {
  browser.open(app, "/");
  // Opening the page writes every attribute once; those writes are not the subject.
  browser.reset_writes();
  browser.click(browser.find("span.counter"));
  // The click changes clicks from 0 to 1, so this is the one attribute whose value differs between
  // the two renders.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "data-clicks"), 1);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "class"), 0);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "href"), 0);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::create_element), 0);
}

TEST_F(EngineTest, ASameOriginLinkToARouteNavigatesInPlaceAndBackReturns) {
  browser.open(app, "/");
  // find returns the first match, the link to "/other". The result true says that the engine took
  // the click over; false in the next test leaves it to the browser.
  EXPECT_TRUE(browser.click(browser.find("a")));
  EXPECT_EQ(browser.url(), "http://localhost:8000/other");
  // An ASSERT because the checks after it make no sense if the page did not change.
  ASSERT_NE(browser.find("#other"), nullptr);
  EXPECT_EQ(journal.count("dismount counter a"), 1);
  EXPECT_EQ(journal.count("nav other"), 1);
  // Registered by type, so nothing was built before the click, and the click built it once.
  EXPECT_EQ(journal.count("build other"), 1);

  browser.back();
  EXPECT_NE(browser.find("#home"), nullptr);
  browser.forward();
  EXPECT_NE(browser.find("#other"), nullptr);
  // Once for the click and once for going forward: coming back to a page through the history runs
  // its navigation hook again.
  EXPECT_EQ(journal.count("nav other"), 2);
}

TEST_F(EngineTest, OtherLinksAreLeftToTheBrowser) {
  browser.open(app, "/");
  // The second link leads to another origin, so the click is not taken over and the page stays
  // mounted.
  EXPECT_FALSE(browser.click(browser.find_all("a")[1]));
  EXPECT_NE(browser.find("#home"), nullptr);
}

struct Titled final : ComponentOf<Titled> {
  std::string title = "one";
  Node render() override {
    // Asks for both writes at every click, changed or not, which leaves it to the engine to drop
    // the repeated ones.
    return div().id("titled").on_click([this](Context& context, Event&) {
      context.set_document_title(title);
      context.set_background("layer", "<p>" + title + "</p>");
    });
  }
};

TEST(DocumentWrites, TheTitleAndBackgroundAreWrittenOnlyWhenTheyChange) {
  App app;
  app.route("/", Titled{});
  FakeBrowser browser;
  browser.open(app, "/");
  browser.click(browser.find("#titled"));
  browser.click(browser.find("#titled"));
  // Two clicks asked for the title "one" twice, and one write reached the document.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_title), 1);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_background), 1);
  // No invalidate() is needed here, since the click handler reads the field when it runs.
  static_cast<Titled&>(*browser.engine().page()).title = "two";
  browser.click(browser.find("#titled"));
  EXPECT_EQ(browser.title(), "two");
  EXPECT_EQ(browser.background_html(), "<p>two</p>");
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_title), 2);
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_background), 2);
}

// Components that exercise the context: actions, dispatch, observe, storage.
struct Listener final : ComponentOf<Listener> {
  std::string seen;
  std::string observed;
  std::string Isrc = "key";
  static auto configuration() { return fields(&Listener::Isrc); }
  void on_mount(Context& context) override {
    // Bound at mount and dropped at dismount, which is why capturing `this` is sound. Tags are
    // appended, so "1" and then "2" show as "12".
    context.handle_action("ping",
                          [this](Context&, const Action& action) { seen += action.tag("n"); });
    // Keeps the name as it was at mount. Comparing Isrc with itself would hold forever; with the
    // copy, the condition fails once the parent hands down another name.
    std::string src = Isrc;
    context.observe_state(Isrc, &observed, [this, src] { return Isrc == src; });
  }
  // Action tags to the left of the bar, the observed value to the right: "12|" means two pings and
  // no stored value.
  Node render() override { return p().id("listener").text(seen + "|" + observed); }
};

// Decides whether a Listener is mounted and which state it is told to observe; the tests change
// both fields and then click to have them rendered.
struct Board final : ComponentOf<Board> {
  bool show = true;
  std::string src = "key";
  Node render() override {
    Listener listener;
    listener.Isrc = src;
    // Clicking the board renders it again.
    return div().on_click([](Context&, Event&) {}).body(when(show, Node(listener)));
  }
};

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/", Board{});
    // A handler of the app, not of a component: it stays bound when the Listener goes, so values
    // can be stored with nobody observing.
    app.handle("store", [](TaskContext& context, const Action& action) {
      context.set_state("key", action.tag("value"));
    });
    browser.open(app, "/");
  }
  Board& board() { return static_cast<Board&>(*browser.engine().page()); }
  // Needs a mounted Listener: find returns null without one, and the result is not checked here.
  std::string shown() { return browser.find("#listener")->inner_text(); }

  App app;
  FakeBrowser browser;
};

TEST_F(ContextTest, ComponentHandlersRunWhileMountedAndAreDroppedAfter) {
  browser.post_action(Action("ping", {}, {{"n", "1"}}));
  browser.post_action(Action("ping", {}, {{"n", "2"}}));
  EXPECT_EQ(shown(), "12|");

  board().show = false;
  browser.click(browser.find("div"));
  // The precondition of the next step: the handler's component must be gone before the third ping
  // is posted.
  EXPECT_EQ(browser.find("#listener"), nullptr);
  browser.post_action(Action("ping", {}, {{"n", "3"}}));  // nobody handles it: no crash
  EXPECT_TRUE(browser.errors().empty());
}

TEST(ActionTags, TheFirstTagOfAKeyCountsAsInAMapAndAMissingOneIsEmpty) {
  // "path" appears twice, with another key in between: the lookup has to stop at "/a.html" and not
  // let the later entry win.
  Action action("x", {}, {{"path", "/a.html"}, {"n", "1"}, {"path", "/b.html"}});
  EXPECT_EQ(action.tag("path"), "/a.html");
  EXPECT_EQ(action.tag("n"), "1");
  EXPECT_EQ(action.tag("none"), "");
}

TEST(GlobalHandlers, BindingAnActionAgainReplacesItsHandler) {
  // Declared before the app, so it outlives the handlers that refer to it.
  std::string ran;
  App app;
  app.route("/", Board{});
  app.handle("go", [&ran](TaskContext&, const Action&) { ran += "first "; });
  app.handle("other", [&ran](TaskContext&, const Action&) { ran += "other "; });
  // Rebinding takes effect although "other" was bound in between, and leaves that handler alone:
  // the two actions give "second other ".
  app.handle("go", [&ran](TaskContext&, const Action&) { ran += "second "; });
  FakeBrowser browser;
  browser.open(app, "/");
  browser.post_action(Action("go"));
  browser.post_action(Action("other"));
  EXPECT_EQ(ran, "second other ");
}

TEST_F(ContextTest, ObserversGetEachValueWhileTheirConditionHolds) {
  browser.post_action(Action("store", {}, {{"value", "one"}}));
  EXPECT_EQ(shown(), "|one");

  board().src = "other";  // the observation was for "key": its condition now fails
  // The click renders the board, which hands "other" down as Isrc; until then the mounted listener
  // still has "key".
  browser.click(browser.find("div"));
  browser.post_action(Action("store", {}, {{"value", "two"}}));
  // The value "two" is stored under "key" but not delivered, so the last observed text stays.
  EXPECT_EQ(shown(), "|one");
}

TEST_F(ContextTest, AStartingObservationGetsTheCurrentValueAtOnce) {
  browser.post_action(Action("store", {}, {{"value", "early"}}));
  board().show = false;
  browser.click(browser.find("div"));
  // This mounts a new Listener whose `observed` starts empty. "early" can therefore come just from
  // the state store, read when the observation starts.
  board().show = true;
  browser.click(browser.find("div"));
  EXPECT_EQ(shown(), "|early");
}

// Loads its text after mounting: the task fetches, and the answer goes back to the component
// through a dispatch.
struct Fetcher final : ComponentOf<Fetcher> {
  std::string body = "none";
  void on_mount(Context& context) override {
    context.async([this](TaskContext& task) {
      task.fetch(HttpRequest::get("/data"), [this, &task](Result<HttpResponse> response) {
        // A failed request ends here; the error is logged and `body` keeps "none".
        if (!response) return task.log_error(response.error());
        // The body is copied into the dispatched function, because `response` belongs to the
        // callback and may be gone when the function runs. Writing to the component here directly
        // would touch an object that may no longer be mounted.
        task.dispatch([this, answer = response->body](Context&) {
          body = answer;
          journal.add("dispatched " + answer);
        });
      });
    });
  }
  Node render() override { return p().text(body); }
};

TEST(EngineTasks, ADispatchForAComponentThatIsGoneIsDropped) {
  journal = {};
  App app;
  app.route("/", Fetcher{});
  app.route("/other", Other{});
  FakeBrowser browser;
  // Leaves the request unanswered until the test answers it, so the page can be left in the
  // meantime.
  browser.hold("/data");
  browser.open(app, "/");
  // Guards the requests()[0] further down.
  ASSERT_EQ(browser.count_requests("/data"), 1);

  // Navigates through the engine, since this page has no link to click. Fetcher is dismounted
  // while its request is still open.
  browser.engine().on_link("/other");
  browser.run_until_idle();
  browser.requests()[0].answer(HttpResponse{200, "late"});
  // Gives a wrongly kept dispatch the chance to run; without this the check below would pass for
  // want of time.
  browser.run_until_idle();
  EXPECT_EQ(journal.count("dispatched late"), 0);
  EXPECT_TRUE(browser.errors().empty());
}

TEST(EngineTasks, AnAnswerIsDispatchedToItsComponent) {
  App app;
  app.route("/", Fetcher{});
  FakeBrowser browser;
  // Set up before opening, because the request is made at mount.
  browser.serve("/data", 200, "fresh");
  browser.open(app, "/");
  EXPECT_EQ(browser.body()->inner_text(), "fresh");
}

TEST(EngineTasks, AFailedRequestReachesTheTaskAsAnError) {
  App app;
  app.route("/", Fetcher{});
  FakeBrowser browser;
  browser.serve_error("/data", "connection refused");
  browser.open(app, "/");
  // The text comes from the task's log_error call, so this also shows that a failure arrives as a
  // result and not as a missing callback.
  EXPECT_EQ(browser.errors(), std::vector<std::string>{"connection refused"});
}

}  // namespace

namespace {

// Reads "key" from local storage at mount, the way the guestbook does.
struct StorageReader final : pwa::ComponentOf<StorageReader> {
  // A starting value that no stored row contains, so "left alone" can be told from "read as null",
  // which empties the optional.
  std::optional<std::string> bytes = std::string("before");
  std::string error;
  void on_mount(pwa::Context& context) override {
    // Empty `error` stands for success; the test relies on that.
    if (auto read = pwa::read_local_bytes(context, "key", bytes); !read) error = read.error();
  }
  pwa::Node render() override { return pwa::p(); }
};

TEST(LocalStorage, BytesAreKeptAsJsonStringsOfBase64) {
  // The rows separate four outcomes: an absent key leaves the value alone, a JSON null clears it,
  // a string is decoded ("aGk=" gives "hi"), and anything else is an error that leaves it alone.
  // "aGk" fails because its padding is missing. The row with a zero byte gives its length, as the
  // string would otherwise end before it.
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> read;
    bool fails;
  } cases[] = {
      {std::nullopt, std::string("before"), false},  // absent: left as it was
      {"null", std::nullopt, false},
      {"\"\"", std::string(""), false},
      {"\"aGk=\"", std::string("hi"), false},
      {"\"AP8=\"", std::string("\0\xff", 2), false},
      {"\"aGk\"", std::string("before"), true},
      {"\"a*k=\"", std::string("before"), true},
      {"12", std::string("before"), true},
      {"not json", std::string("before"), true},
  };
  for (const auto& c : cases) {
    pwa::App app;
    app.route("/", StorageReader{});
    FakeBrowser browser;
    // The storage has to be filled before the page opens, since the component reads it at mount.
    if (c.stored) browser.storage()["key"] = *c.stored;
    browser.open(app, "/");
    auto& reader = static_cast<StorageReader&>(*browser.engine().page());
    EXPECT_EQ(reader.bytes, c.read) << c.stored.value_or("(absent)");
    EXPECT_EQ(!reader.error.empty(), c.fails) << c.stored.value_or("(absent)");
  }
  // The opposite direction, with the same two bytes as in the table.
  EXPECT_EQ(pwa::base64_encode(std::string("\0\xff", 2)), "AP8=");
  EXPECT_EQ(pwa::base64_encode("hello"), "aGVsbG8=");
}

// Two children that each ask to render again, and a parent that does too, in one pass.
struct Child final : pwa::ComponentOf<Child> {
  std::string Iname;
  static auto configuration() { return pwa::fields(&Child::Iname); }
  void on_mount(pwa::Context& context) override {
    // Asked for twice on purpose: the pass has to merge both into one render.
    context.update();
    context.update();
  }
  pwa::Node render() override {
    journal.add("render " + Iname);
    return pwa::span().text(Iname);
  }
};

struct Parent final : pwa::ComponentOf<Parent> {
  // With this the children have two reasons to render in the same pass: their own requests and the
  // parent's render.
  void on_mount(pwa::Context& context) override { context.update(); }
  pwa::Node render() override {
    journal.add("render parent");
    Child first, second;
    first.Iname = "first";
    second.Iname = "second";
    return pwa::div().body(first, second);
  }
};

TEST(UpdatePasses, MergeRequestsAndRenderParentsFirst) {
  journal = {};
  pwa::App app;
  app.route("/", Parent{});
  FakeBrowser browser;
  browser.open(app, "/");
  // The first render of each at mount, then one pass: the parent, then each child once.
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"render parent", "render first", "render second",
                                      "render parent", "render first", "render second"}));
}

// Keyed children: rows that follow their items.
struct Row final : ComponentOf<Row> {
  std::string Ilabel;
  // Not configuration, so it belongs to the mounted row and shows which row an item was matched
  // with.
  int clicks = 0;
  static auto configuration() { return fields(&Row::Ilabel); }
  Node render() override {
    return li()
        .attr("data-clicks", std::to_string(clicks))
        .on_click([this](Context&, Event&) { ++clicks; })
        .text(Ilabel);
  }
};

struct Rows final : ComponentOf<Rows> {
  std::vector<std::string> items;
  // Chooses between plain list items and Row components, so the same reordering can be checked
  // with and without state.
  bool components = false;
  Node render() override {
    // The key is the part before '#', the text is the whole item: "a#1" and "a#2" both have the
    // key "a". Without a '#', find returns npos and substr takes the whole string.
    auto label = [](const std::string& item) { return item.substr(0, item.find('#')); };
    return div().body(
        elem("button").id("refresh").on_click([](Context&, Event&) {}),
        ul().body(li().text("head"),  // an unkeyed sibling keeps its place
                  range(items, label, [&](std::size_t, const std::string& item) -> Node {
                    if (!components) return li().text(item);
                    Row row;
                    row.Ilabel = item;
                    return row;
                  })));
  }
};

// Runs one list through successive renders and counts the edits each one makes to the document.
class KeyedChildrenTest : public ::testing::Test {
 protected:
  void SetUp() override { app.route("/", Rows{}); }
  // A fresh tab each time.
  void open(std::vector<std::string> items, bool components = false) {
    // Destroys the previous browser along with its page, writes and errors, and starts a new one.
    // References from browser() or rows() taken earlier are invalid after this.
    browser_.emplace();
    browser().open(app, "/");
    // Set before the first items are shown; the page has opened with an empty list.
    rows().components = components;
    show(std::move(items));
  }
  void show(std::vector<std::string> items) {
    rows().items = std::move(items);
    // Right before the click, so writes() covers the latest render and nothing older. Reported
    // errors are not reset and add up.
    browser().reset_writes();
    // The button's handler does nothing; the click is there to make the page render with the new
    // items.
    browser().click(browser().find("#refresh"));
  }
  Rows& rows() { return static_cast<Rows&>(*browser().engine().page()); }
  // Includes the fixed "head" row, so expected lists go through with_head.
  std::vector<std::string> shown() {
    std::vector<std::string> texts;
    for (auto* item : browser().find_all("li")) texts.push_back(item->inner_text());
    return texts;
  }
  static std::vector<std::string> numbered(int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(std::to_string(i));
    return items;
  }
  static std::vector<std::string> with_head(std::vector<std::string> items) {
    items.insert(items.begin(), "head");
    return items;
  }

  FakeBrowser& browser() { return *browser_; }

  App app;
  std::optional<FakeBrowser> browser_;
};

TEST_F(KeyedChildrenTest, SwappingTwoRowsOfAThousandMovesTwoNodes) {
  auto items = numbered(1000);
  open(items);
  // Rows 1 and 998 change places and the other 998 are still in order, so two moves are enough.
  // Matching by position would rewrite texts instead, which the last check rules out.
  std::swap(items[1], items[998]);
  show(items);
  EXPECT_EQ(shown(), with_head(items));
  EXPECT_EQ(browser().writes(FakeBrowser::WriteEffect::move), 2);
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::create_element) +
                browser().writes(FakeBrowser::DomEdit::create_text),
            0);
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::set_text), 0);
}

TEST_F(KeyedChildrenTest, ReordersTakeTheFewestMovesAndOnlyNewRowsAreMade) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
    // The fewest moves are the kept rows minus the longest run of them still in their old order.
    // In "mixed" the kept rows e, b, a, d had places 4, 1, 0, 3; b and d can stay, so two move,
    // while x is inserted and c removed.
    int moves, inserted, removed;
  };
  std::vector<Case> cases = {
      {"reverse", {"a", "b", "c", "d", "e"}, {"e", "d", "c", "b", "a"}, 4, 0, 0},
      {"new on top", {"a", "b", "c"}, {"n", "a", "b", "c"}, 0, 1, 0},
      {"first to last", {"a", "b", "c", "d"}, {"b", "c", "d", "a"}, 1, 0, 0},
      {"last to first", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, 1, 0, 0},
      {"remove the middle", {"a", "b", "c"}, {"a", "c"}, 0, 0, 1},
      {"remove both ends and more", {"a", "b", "c", "d", "e"}, {"b", "d"}, 0, 0, 3},
      {"remove one, move one", {"a", "b", "c", "d"}, {"d", "a", "c"}, 1, 0, 1},
      {"exchange neighbours", {"a", "b", "c"}, {"b", "a", "c"}, 1, 0, 0},
      {"exchange the ends", {"a", "b", "c", "d"}, {"d", "b", "c", "a"}, 2, 0, 0},
      {"exchange and replace", {"a", "b", "c"}, {"c", "x", "a"}, 1, 1, 1},
      {"all replaced", {"a", "b"}, {"c", "d"}, 0, 2, 2},
      {"mixed", {"a", "b", "c", "d", "e"}, {"e", "x", "b", "a", "d"}, 2, 1, 1},
      {"from none", {}, {"a", "b"}, 0, 2, 0},
      {"to none", {"a", "b"}, {}, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.before);
    show(c.after);
    EXPECT_EQ(shown(), with_head(c.after));
    EXPECT_EQ(browser().writes(FakeBrowser::WriteEffect::move), c.moves);
    // A move is also done with insert_before, so the moves are taken off to leave the new rows:
    // "exchange and replace" makes two such calls, one move and one insertion.
    EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::insert_before) -
                  browser().writes(FakeBrowser::WriteEffect::move),
              c.inserted);
    EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::remove), c.removed);
    EXPECT_TRUE(browser().errors().empty());
  }
}

TEST_F(KeyedChildrenTest, AComponentsStateFollowsItsKey) {
  open({"first", "second"}, true);
  auto items = browser().find_all("li");
  // Index 0 is the head row, so "first" gets one click and "second" gets two.
  browser().click(items[1]);
  browser().click(items[2]);
  browser().click(items[2]);
  show({"second"});
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::remove), 1);
  // Matching by position would have kept the first row, with its one click, and changed its text
  // to "second".
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::set_text), 0);
  ASSERT_EQ(shown(), with_head({"second"}));
  EXPECT_EQ(*browser().find_all("li")[1]->attribute("data-clicks"), "2");

  show({"third", "second"});
  // A key not seen in the last render gets a new component, which starts at 0 although it takes
  // the place where "second" was.
  EXPECT_EQ(*browser().find_all("li")[1]->attribute("data-clicks"), "0");
  EXPECT_EQ(*browser().find_all("li")[2]->attribute("data-clicks"), "2");
}

// The listeners of removed rows go from the table in batches; the others keep calling their
// own row, and rows added afterwards get their own.
TEST_F(KeyedChildrenTest, ClicksReachTheirRowsAfterMostRowsAreRemoved) {
  open(numbered(10), true);
  // Eight of ten rows go at once, so most listeners in the table belong to rows that no longer
  // exist.
  show({"2", "7"});
  show({"2", "7", "10"});
  auto items = browser().find_all("li");
  // Head, "2", "7" and "10"; the indexes below depend on it.
  ASSERT_EQ(items.size(), 4U);
  browser().click(items[2]);
  browser().click(items[3]);
  browser().click(items[3]);
  // Fetched again so that the checks look at the list as it is after the clicks.
  items = browser().find_all("li");
  EXPECT_EQ(*items[1]->attribute("data-clicks"), "0");
  EXPECT_EQ(*items[2]->attribute("data-clicks"), "1");
  EXPECT_EQ(*items[3]->attribute("data-clicks"), "2");
}

TEST_F(KeyedChildrenTest, DuplicateKeysAreReportedAndMatchedByPosition) {
  // "a#1" and "a#2" share the key "a".
  open({"a#1", "b", "a#2"});
  // One render with items, one report, however many rows there are; the empty render at opening
  // has nothing to report.
  ASSERT_EQ(browser().errors().size(), 1u);
  EXPECT_NE(browser().errors()[0].find("duplicate key \"a\""), std::string::npos);
  show({"b", "a#2", "c", "a#1"});
  EXPECT_EQ(shown(), with_head({"b", "a#2", "c", "a#1"}));
  EXPECT_EQ(browser().errors().size(), 2u);
  // The two "a" rows kept their places and took each other's texts; "b" moved, "c" is new.
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::set_text), 2);
  EXPECT_EQ(browser().writes(FakeBrowser::WriteEffect::move), 1);
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::remove), 0);

  // The same keys in the same order: still reported, and nothing moves.
  show({"b", "a#1", "c", "a#2"});
  EXPECT_EQ(shown(), with_head({"b", "a#1", "c", "a#2"}));
  ASSERT_EQ(browser().errors().size(), 3u);
  EXPECT_NE(browser().errors()[2].find("duplicate key \"a\""), std::string::npos);
  EXPECT_EQ(browser().writes(FakeBrowser::DomEdit::set_text), 2);
  // The order b, a, c, a is the same as before, so just the texts of the two "a" rows are
  // exchanged.
  EXPECT_EQ(browser().writes(FakeBrowser::WriteEffect::move), 0);
}

}  // namespace

namespace {

// Keeps a list of numbers in local storage, read at mount and written back with one more.
struct ListKeeper final : pwa::ComponentOf<ListKeeper> {
  std::string error;
  void on_mount(pwa::Context& context) override {
    auto read = pwa::read_local(context, "list");
    if (!read) {
      error = read.error();
      // Leaving before the write keeps the unreadable text in storage.
      return;
    }
    // An absent key is a successful read without a value, and then the list starts empty.
    pwa::JsonValue list = read->value_or(pwa::JsonValue::make_array());
    // The new number is the old length plus one: [] becomes [1], and after a reload [1] becomes
    // [1,2].
    list.push(pwa::JsonValue::make_integer(static_cast<int>(list.elements().size()) + 1));
    if (auto written = pwa::write_local(context, "list", list); !written) error = written.error();
  }
  pwa::Node render() override { return pwa::p().text(error); }
};

TEST(LocalStorage, KeepsAnyJsonValueAcrossReloads) {
  pwa::App app;
  app.route("/", ListKeeper{});
  FakeBrowser browser;
  browser.open(app, "/");
  // A second mount with the same storage: it can reach [1,2] just by reading what the first one
  // wrote.
  browser.reload_page();
  EXPECT_EQ(browser.storage()["list"], "[1,2]");

  // Cut off in the middle, so it is no longer JSON.
  browser.storage()["list"] = "[1,";
  browser.reload_page();
  // The error is set in the mount hook, after the first render; it shows because the component
  // renders again after its own hook.
  EXPECT_EQ(browser.body()->inner_text(), "local storage value of \"list\" is not JSON");
  EXPECT_EQ(browser.storage()["list"], "[1,") << "nothing is written over what could not be read";
}

}  // namespace
