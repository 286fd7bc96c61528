// Writing trees as HTML on the server.

#include "pwa/html.h"

#include <gtest/gtest.h>

#include "pwa/component.h"
#include "pwa/json.h"
#include "pwa/server/render_context.h"
#include "tests/unit/support/temp_folder.h"

namespace {

using namespace pwa;

std::string html(const Node& node) {
  std::string out;
  server::RenderContext context;
  write_html(out, node, context);
  return out;
}

TEST(Html, WritesClassesStylesAttributesAndChildrenInOrder) {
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
  Node node = p().attr("title", "\"'<&>").text("<b>Tom & \"Jerry\"</b>");
  EXPECT_EQ(html(node),
            "<p title=\"&#34;&#39;&lt;&amp;&gt;\">&lt;b&gt;Tom &amp; \"Jerry\"&lt;/b&gt;</p>");
}

// The cases and what Chromium shows for each, kept in one file that the browser test checks
// against Chromium itself.
TEST(Html, RawHtmlIsWrittenAsTheBrowserShowsIt) {
  auto cases = parse_json(test_support::read_file(std::string(ORBELUNE_SOURCE_DIR) +
                                                  "/tests/data/raw_html_shown.json"));
  ASSERT_TRUE(cases.ok()) << cases.error();
  ASSERT_TRUE(cases->is_array() && !cases->elements().empty());
  for (const auto& c : cases->elements()) {
    std::string raw_text(c.elements().at(0).as_string());
    EXPECT_EQ(html(raw(raw_text)), c.elements().at(1).as_string()) << raw_text;
  }
}

TEST(Html, RawHtmlInsideAnElementShowsItsFirstElementOnly) {
  EXPECT_EQ(html(div().cls("block").body(raw("<p>one</p><p>two</p>"), text("&"))),
            "<div class=\"block\"><p>one</p>&amp;</div>");
}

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
  EXPECT_EQ(log, (std::vector<std::string>{"pre parent", "render parent", "pre first",
                                           "render first", "pre second", "render second"}));
}

}  // namespace
