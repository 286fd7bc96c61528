// Writing trees as HTML on the server.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "pwa/component.h"
#include "pwa/html/writer.h"
#include "pwa/server/shell/render_context.h"
#include "tests/support/server_html.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pwa;

std::string html(const Node& node) {
  return test_support::server_html(node);
}

TEST(Html, WritesClassesStylesAttributesAndChildrenInOrder) {
  // The expected string follows the order of the calls. An empty attr() value still writes ="",
  // whereas flag() writes the bare name, and img gets no end tag while the childless audio does.
  Node node = div()
                  .cls("block right")
                  .style("display", "none")
                  .style("width", "100%")
                  .id("right")
                  .attr("data-x", "")
                  .body(a().attr("href", "/about").text("About"), img().attr("src", "/i.png"),
                        elem("audio").attr("src", "s.mp3").flag("controls").flag("autoplay"));
  EXPECT_EQ(html(node),
            "<div class=\"block right\" style=\"display:none;width:100%;\" id=\"right\" "
            "data-x=\"\"><a href=\"/about\">About</a><img src=\"/i.png\">"
            "<audio src=\"s.mp3\" controls autoplay></audio></div>");
}

TEST(Html, EscapesTextAndAttributeValues) {
  // The same characters go through both contexts: quotes become numeric references inside the
  // attribute value but stay as they are in text, where only the ampersand and angle brackets are
  // escaped.
  Node node = p().attr("title", "\"'<&>").text("<b>Tom & \"Jerry\"</b>");
  EXPECT_EQ(html(node),
            "<p title=\"&#34;&#39;&lt;&amp;&gt;\">&lt;b&gt;Tom &amp; \"Jerry\"&lt;/b&gt;</p>");
}

// The cases and what Chromium shows for each, kept in one file that the browser test checks
// against Chromium itself. Read with RapidJSON: one case holds a NUL, as "\u0000", which the
// site's own reader refuses in what visitors send.
TEST(Html, RawHtmlIsWrittenAsTheBrowserShowsIt) {
  const std::string text =
      test_support::read_file(std::string(PWA_TEST_DATA_DIR) + "/raw_html_shown.json");
  rapidjson::Document cases;
  cases.Parse(text.data(), text.size());
  ASSERT_FALSE(cases.HasParseError());
  // An empty array would let the loop below pass without checking a single case.
  ASSERT_TRUE(cases.IsArray() && !cases.Empty());
  // Copies by the stored length, because building from the pointer alone would cut the case that
  // holds a NUL at that character.
  auto string_of = [](const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
  };
  // Each case is an array: the raw markup at index 0 and the HTML expected for it at index 1.
  for (const auto& c : cases.GetArray()) {
    std::string raw_text = string_of(c[0]);
    EXPECT_EQ(html(raw(raw_text)), string_of(c[1])) << raw_text;
  }
}

TEST(Html, RawHtmlInsideAnElementShowsItsFirstElementOnly) {
  // The second paragraph is dropped, yet the text node after the raw one is still written, escaped
  // as usual.
  EXPECT_EQ(html(div().cls("block").body(raw("<p>one</p><p>two</p>"), text("&"))),
            "<div class=\"block\"><p>one</p>&amp;</div>");
}

// Records its hook and its render in a log it does not own. The pointer starts null and is used
// unchecked, so it must be set before the leaf is written.
struct Leaf final : ComponentOf<Leaf> {
  std::vector<std::string>* log = nullptr;
  std::string name;
  void on_pre_render(Context&) override { log->push_back("pre " + name); }
  Node render() override {
    log->push_back("render " + name);
    return span().text(name);
  }
};

struct Parent final : ComponentOf<Parent> {
  std::vector<std::string>* log = nullptr;
  void on_pre_render(Context&) override { log->push_back("pre parent"); }
  Node render() override {
    log->push_back("render parent");
    Leaf first, second;
    // Log and names are set before body() receives the leaves, so the components that enter the
    // tree already carry them.
    first.log = second.log = log;
    first.name = "first";
    second.name = "second";
    return div().body(first, second);
  }
};

TEST(Html, PreRenderHooksRunInTreeOrderBeforeEachRender) {
  std::vector<std::string> log;
  Parent parent;
  parent.log = &log;
  EXPECT_EQ(html(parent), "<div><span>first</span><span>second</span></div>");
  // Hooks do not all run up front: a component's hook comes directly before its own render, and
  // the first leaf finishes both before the second leaf's hook starts.
  EXPECT_EQ(log, (std::vector<std::string>{"pre parent", "render parent", "pre first",
                                           "render first", "pre second", "render second"}));
}

}  // namespace
