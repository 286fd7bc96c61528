// Form controls against the in-memory browser: a render's properties win over what the user
// left in a control, attributes stay attributes, and the events that controls fire carry what
// the handlers need (text, checked state, key).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/component.h"
#include "pwa/event.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "pwa/testing/fake_browser.h"

namespace {

using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;

// A text box that empties on Enter, and a check box that follows `done`.
struct Form final : ComponentOf<Form> {
  // Follows the text box through on_input and is handed back to it as the value property by the
  // next render.
  std::string draft;
  // The render shows just the number of entries, which is how the test sees from outside that
  // Enter was handled.
  std::vector<std::string> added;
  bool done = false;
  std::vector<std::string> seen;  // what the handlers were told
  Node render() override {
    return div().body(
        input()
            .cls("draft")
            .attr("value", "placeholder attribute")
            .value(draft)
            .on_input([this](Context&, Event& event) { draft = event.value(); })
            .on_key_down([this](Context&, Event& event) {
              // Recorded before the early return below, so keys that add nothing are logged too;
              // "down a" in the focus test depends on this.
              seen.push_back("down " + event.key());
              if (event.key() != "Enter" || draft.empty()) return;
              // The copy has to be taken before the clear. Enter on an empty draft has already
              // returned, so no empty entry is added.
              added.push_back(draft);
              draft.clear();
            })
            .on_key_up([this](Context&, Event& event) { seen.push_back("up " + event.key()); })
            .on_focus([this](Context&, Event&) { seen.push_back("focus"); })
            .on_blur([this](Context&, Event&) { seen.push_back("blur"); }),
        input()
            .cls("done")
            .attr("type", "checkbox")
            .checked(done)
            .on_change([this](Context&, Event& event) {
              seen.push_back(event.checked() ? "checked" : "unchecked");
              // Keeps the state in step with the user's click; otherwise the render that follows
              // would put the box back, as it does for the "locked" one.
              done = event.checked();
            }),
        // A box whose state the app keeps as it is, whatever the user clicks.
        input()
            .cls("locked")
            .attr("type", "checkbox")
            .checked(false)
            .on_change([](Context&, Event&) {}),
        span().cls("added").text(std::to_string(added.size())),
        // Resets the box from the app's side, whatever the user did to it.
        elem("button").cls("reset").on_click([this](Context&, Event&) { done = !done; }),
        div().cls("outer").on_focus([this](Context&, Event&) { seen.push_back("outer focus"); }));
  }
};

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test works on the page that the engine holds, reached through form(), and not on this
    // temporary.
    app.route("/", Form{});
    browser.open(app, "/");
  }
  // The cast is unchecked and holds because "/" with its Form is the one route this fixture
  // registers.
  Form& form() { return static_cast<Form&>(*browser.engine().page()); }
  App app;
  FakeBrowser browser;
};

TEST_F(Controls, ARenderWinsOverWhatTheUserLeftInATextBox) {
  auto* draft = browser.find(".draft");
  EXPECT_EQ(draft->value(), "") << "the property, not the attribute, is what the box shows";
  browser.type(draft, "milk");
  EXPECT_EQ(draft->value(), "milk");
  // Forgets the writes made by opening and typing, so the counts below belong to the Enter press
  // alone.
  browser.reset_writes();
  browser.press_key(draft, "Enter");
  EXPECT_EQ(browser.find(".added")->inner_text(), "1");
  EXPECT_EQ(draft->value(), "") << "the render cleared the box after the user typed in it";
  EXPECT_EQ(*draft->attribute("value"), "placeholder attribute") << "attributes stay attributes";
  // A key press fires both key down and key up, yet the value is written once: after the first
  // write the box already shows the empty draft.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_property, "value"), 1)
      << "written only where it differs";
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::set_attribute, "value"), 0);
}

TEST_F(Controls, ACheckBoxFollowsItsStateAfterTheUserClickedIt) {
  auto* box = browser.find(".done");
  EXPECT_FALSE(box->checked());
  browser.click(box);
  EXPECT_TRUE(box->checked());
  // This changes the box from the app's side, so no change event is fired and `seen` gets no entry
  // for it.
  browser.click(browser.find(".reset"));  // done: true -> false
  EXPECT_FALSE(box->checked()) << "the render's unchecked wins over the user's click";
  EXPECT_EQ(box->attribute("checked"), nullptr) << "attributes stay attributes";
  browser.click(box);
  browser.click(box);
  EXPECT_FALSE(box->checked());
  // Three entries for the three clicks on the box: done goes true, is reset to false by the
  // button, then goes true and false again.
  EXPECT_EQ(form().seen, (std::vector<std::string>{"checked", "checked", "unchecked"}));

  auto* locked = browser.find(".locked");
  // Both the render before the click and the one after it say unchecked. Comparing the two renders
  // would find nothing to write, so the box's live state has to be what the render is compared
  // with.
  browser.click(locked);
  EXPECT_FALSE(locked->checked()) << "the render after the click puts the box back";
}

TEST_F(Controls, KeyAndFocusEventsCarryTheirKeyAndStayOnTheirElement) {
  auto* draft = browser.find(".draft");
  browser.focus(draft);
  browser.press_key(draft, "a");
  // The check box has no focus or blur handler, so moving there adds just the "blur" of the text
  // box that loses focus.
  browser.focus(browser.find(".done"));
  browser.focus(browser.find(".outer"));
  EXPECT_EQ(form().seen,
            (std::vector<std::string>{"focus", "down a", "up a", "blur", "outer focus"}))
      << "focus and blur do not bubble; keys arrive with their name";
}

TEST(ControlsOnTheServer, PropertiesAreWrittenAsTheMarkupThatShowsThem) {
  struct Case {
    Node tree;
    std::string html;
  };
  // A value property takes the place of a value attribute, a true flag becomes a bare attribute
  // and a false one is left out. A textarea has no value attribute in HTML, so its value goes
  // between the tags and is escaped there.
  std::vector<Case> cases = {
      {input().attr("value", "old").value("new"), R"(<input value="new">)"},
      {input().attr("type", "checkbox").checked(true), R"(<input type="checkbox" checked>)"},
      {input().attr("type", "checkbox").checked(false), R"(<input type="checkbox">)"},
      {elem("option").selected(true).text("a"), R"(<option selected>a</option>)"},
      {textarea().value("a < b"), R"(<textarea>a &lt; b</textarea>)"},
  };
  for (const auto& c : cases) {
    std::string out;
    // Each row starts with an empty string and a context of its own, so nothing written for one
    // tree can show up in the next.
    server::RenderContext context;
    write_html(out, c.tree, context);
    EXPECT_EQ(out, c.html);
  }
}

}  // namespace
