// The table app on the in-memory browser: what each button does to the rows, and what it costs
// in DOM writes now that rows are keyed.

#include "examples/table-bench/table_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/testing/fake_browser.h"

namespace table_bench {
namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

class TableApp : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.fallback(TablePage());
    app_.copy_repeated_shapes();
    browser_.open(app_, "/frameworks/keyed/pwa/index.html");
  }

  void click(const std::string& selector) {
    FakeNode* target = browser_.find(selector);
    ASSERT_NE(target, nullptr) << selector;
    browser_.reset_writes();
    browser_.click(target);
    browser_.run_until_idle();
  }

  std::vector<FakeNode*> rows() { return browser_.find_all("#tbody tr"); }

  // The id cell of every row, in order.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (auto* row : rows()) out.push_back(row->children.at(0)->inner_text());
    return out;
  }

  pwa::App app_;
  FakeBrowser browser_;
};

TEST_F(TableApp, RowsHaveTheBenchmarksMarkup) {
  click("#run");
  ASSERT_EQ(rows().size(), 1000u);
  FakeNode* row = rows().front();
  ASSERT_EQ(row->children.size(), 4u);
  EXPECT_TRUE(row->children[0]->has_class("col-md-1"));
  EXPECT_EQ(row->children[0]->inner_text(), "1");
  EXPECT_TRUE(row->children[1]->has_class("col-md-4"));
  EXPECT_EQ(row->children[1]->children.at(0)->tag, "a");
  EXPECT_EQ(row->children[2]->inner_html(),
            "<a><span class=\"glyphicon glyphicon-remove\" aria-hidden=\"true\"></span></a>");
  EXPECT_TRUE(row->children[3]->has_class("col-md-6"));
  EXPECT_TRUE(row->children[3]->children.empty());
  // adjective, colour, noun
  std::string label = row->children[1]->inner_text();
  EXPECT_EQ(std::count(label.begin(), label.end(), ' '), 2) << label;
  for (const char* id : {"#run", "#runlots", "#add", "#update", "#clear", "#swaprows"}) {
    EXPECT_NE(browser_.find(id), nullptr) << id;
  }
}

TEST_F(TableApp, ReplaceAppendAndClear) {
  click("#run");
  click("#run");
  EXPECT_EQ(ids().front(), "1001") << "replacing makes new rows";
  EXPECT_EQ(rows().size(), 1000u);
  click("#add");
  EXPECT_EQ(rows().size(), 2000u);
  EXPECT_EQ(ids().back(), "3000");
  EXPECT_EQ(browser_.writes(FakeBrowser::WriteEffect::move), 0) << "appending moves nothing";
  click("#clear");
  EXPECT_TRUE(rows().empty());
  click("#runlots");
  EXPECT_EQ(rows().size(), 10000u);
}

TEST_F(TableApp, UpdateWritesEveryTenthLabelOnly) {
  click("#run");
  std::string first = rows()[0]->children[1]->inner_text();
  std::string second = rows()[1]->children[1]->inner_text();
  click("#update");
  EXPECT_EQ(rows()[0]->children[1]->inner_text(), first + " !!!");
  EXPECT_EQ(rows()[1]->children[1]->inner_text(), second);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text), 100);
}

TEST_F(TableApp, SwapMovesTwoRows) {
  click("#run");
  click("#swaprows");
  auto swapped = ids();
  EXPECT_EQ(swapped[1], "999");
  EXPECT_EQ(swapped[998], "2");
  EXPECT_LE(browser_.writes(FakeBrowser::WriteEffect::move), 2);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::create_element), 0);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text), 0);
}

TEST_F(TableApp, SelectMarksOneRowAndRemoveTakesOneOut) {
  click("#run");
  FakeNode* third_label = rows()[2]->children[1]->children[0];
  browser_.click(third_label);
  browser_.run_until_idle();
  ASSERT_TRUE(rows()[2]->has_class("danger"));
  browser_.reset_writes();
  browser_.click(rows()[4]->children[1]->children[0]);
  browser_.run_until_idle();
  EXPECT_FALSE(rows()[2]->has_class("danger"));
  EXPECT_TRUE(rows()[4]->has_class("danger"));
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_attribute, "class") +
                browser_.writes(FakeBrowser::DomEdit::remove_attribute, "class"),
            2);

  browser_.reset_writes();
  browser_.click(rows()[0]->children[2]->children[0]);
  browser_.run_until_idle();
  EXPECT_EQ(rows().size(), 999u);
  EXPECT_EQ(ids().front(), "2");
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::remove), 1);
  EXPECT_EQ(browser_.writes(FakeBrowser::DomEdit::set_text), 0);
  EXPECT_TRUE(rows()[3]->has_class("danger")) << "the selected row stays selected";
}

}  // namespace
}  // namespace table_bench
