// Writing trees as HTML on the server.

#include "pwa/html.h"

#include <gtest/gtest.h>

#include "pwa/component.h"
#include "pwa/server/render_context.h"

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

TEST(Html, RawHtmlNeedsAnOpeningTag) {
  struct Case {
    std::string raw;
    std::string written;
  } cases[] = {
      {"  <div><p>a</p><p>b</p></div>\n", "<div><p>a</p><p>b</p></div>"},
      {"plain text", "<div></div>"},
      {"<!-- note --><p>x</p>", "<div></div>"},
      {"", "<div></div>"},
      {"< p>", "<div></div>"},
  };
  for (const auto& c : cases) EXPECT_EQ(html(raw(c.raw)), c.written) << c.raw;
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
