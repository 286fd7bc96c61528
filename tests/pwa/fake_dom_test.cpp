// The in-memory DOM reads markup the way a browser reads it inside a div.

#include "pwa/testing/fake_dom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pwa::testing::FakeDocument;
using pwa::testing::FakeNode;

// Joins the outer HTML of the top-level nodes with nothing between them, so markup with several
// roots yields one string. The text is built while the local document is still alive, so no node
// pointer outlives it.
std::string parsed_html(std::string_view markup) {
  FakeDocument document;
  std::string out;
  for (const FakeNode* node : document.parse(markup)) out += node->outer_html();
  return out;
}

TEST(FakeDom, MarkupIsReadAsABrowserReadsIt) {
  struct Case {
    const char* markup;
    const char* read;
  };
  // The expected side is the tree written back out, not the input: attribute values come out
  // quoted, tag names in lower case, and the comment is gone. Character references are decoded on
  // reading and escaped again on writing only where needed, so &#x41; ends as a plain A while &lt;
  // returns as &lt;.
  for (auto [markup, read] : {
           Case{"<p>a</p><!-- note --><p>b</p>", "<p>a</p><p>b</p>"},
           Case{"<P CLASS=x>a<p>b", "<p class=\"x\">a</p><p>b</p>"},  // implied end tags
           Case{"<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},       // misnested end tags
           Case{"<div>a</span>b</div>", "<div>ab</div>"},             // a stray end tag
           Case{"<table><tr><td>x</table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
           Case{"<p>&copy; &amp; &#x41;&lt;</p>", "<p>\xC2\xA9 &amp; A&lt;</p>"},
           Case{"<my-box data-n=1>x</my-box>", "<my-box data-n=\"1\">x</my-box>"},
           Case{"<br><img src=a.png>", "<br><img src=\"a.png\">"},
       }) {
    EXPECT_EQ(parsed_html(markup), read) << markup;
  }
}

TEST(FakeDom, InlineStylesBecomeOrderedDeclarations) {
  FakeDocument document;
  auto top = document.parse("<div style=\"color: red;width:1px\" id=\"a\">x</div>");
  // Stops the test here on a wrong count, since the lines below index top[0].
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0]->style("color"), "red");
  EXPECT_EQ(top[0]->style("width"), "1px");
  ASSERT_NE(top[0]->attribute("id"), nullptr);
  // The space after "color:" is dropped and the last declaration gains a semicolon.
  EXPECT_EQ(top[0]->outer_html(), "<div style=\"color:red;width:1px;\" id=\"a\">x</div>");
}

TEST(FakeDom, SelectorsFindElementsByTagClassIdAndAttribute) {
  FakeDocument document;
  auto* root = document.create_element("div");
  // The markup has two roots, the form and a checkbox after it. Both go under one div so that a
  // single query covers them, and the selectors starting with #f can tell inside from outside.
  for (auto* node : document.parse(R"(<form id="f"><input class="a" type="checkbox" checked>)"
                                   R"(<input class="a" type="text" name="who"><button disabled>)"
                                   R"(Go</button></form><input type="checkbox">)")) {
    FakeDocument::append(root, node);
  }
  struct Case {
    const char* selector;
    std::size_t found;
  };
  // Worked counts: two inputs in the form and one beside it make 3 for "input"; one checkbox on
  // each side of the form's end makes 2, with or without quotes in the selector; only the first of
  // those has class a, which leaves 1.
  for (auto [selector, found] : {
           Case{"input", 3},
           Case{"[type=checkbox]", 2},
           Case{R"([type="checkbox"])", 2},
           Case{"input.a[type=checkbox]", 1},
           Case{"[checked]", 1},
           Case{"button[disabled]", 1},
           Case{"#f [name=who]", 1},
           Case{"#f [type=radio]", 0},
           Case{"[name]", 1},
       }) {
    EXPECT_EQ(pwa::testing::query_all(root, selector).size(), found) << selector;
  }
}

}  // namespace
