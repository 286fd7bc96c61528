// The todo app as a visitor gets it: written by the server, then live in FakeBrowser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/todo/todo_app.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;
namespace http = pwa::server::http;

class TodoInBrowser : public ::testing::Test {
 protected:
  void SetUp() override { browser.open(app, "/"); }
  void add(const std::string& title) {
    browser.type(browser.find("input.new"), title);
    browser.press_key(browser.find("input.new"), "Enter");
  }
  std::string rows() {
    std::string out;
    for (auto* row : browser.find_all("li")) {
      out += (out.empty() ? "" : "|") + row->inner_text();
      if (query(row, "input")->checked()) out += " (done)";
    }
    return out;
  }
  pwa::App app = todo::todo_app();
  FakeBrowser browser;
};

TEST(TodoOnServer, ThePageIsWrittenWithItsOwnTitleAndAnEmptyList) {
  pwa::App app = todo::todo_app();
  pwa::server::Site site(app.router(), todo::todo_shell(), "no-static-folder");
  auto answer =
      pwa::server::to_response(site.handle(pwa::server::Request{http::verb::get, "/done", 11}));
  ASSERT_EQ(answer.result_int(), 200);
  EXPECT_NE(answer.body().find("<title>Done - Todo</title>"), std::string::npos);
  EXPECT_NE(answer.body().find(R"(<input class="new" placeholder="What needs doing?" value="">)"
                               R"(<ul></ul>)"),
            std::string::npos)
      << answer.body();
}

TEST_F(TodoInBrowser, EnterAddsAnItemAndClearsTheTextBox) {
  add("milk");
  add("");  // nothing to add
  add("eggs");
  EXPECT_EQ(rows(), "milkRemove|eggsRemove");
  EXPECT_EQ(browser.find("input.new")->value(), "") << "the box shows the cleared draft";
  EXPECT_EQ(browser.storage()["todo-items"],
            R"([{"id":1,"title":"milk","done":false},{"id":2,"title":"eggs","done":false}])");
}

TEST_F(TodoInBrowser, ACheckBoxFollowsItsItemWhenTheListChanges) {
  add("milk");
  add("eggs");
  browser.click(browser.find_all("li input")[0]);
  EXPECT_EQ(rows(), "milkRemove (done)|eggsRemove");
  FakeNode* eggs = browser.find_all("li")[1];

  browser.reset_writes();
  browser.click(query(browser.find_all("li")[0], ".remove"));
  EXPECT_EQ(rows(), "eggsRemove") << "the done box went with its item";
  EXPECT_EQ(browser.find("li"), eggs) << "the row kept its node: rows are keyed by id";
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::create_element), 0);

  browser.click(query(eggs, "input"));
  browser.click(query(eggs, "input"));
  EXPECT_EQ(rows(), "eggsRemove") << "checked, then unchecked again";
}

TEST_F(TodoInBrowser, TheListSurvivesAReloadAndTheDonePageShowsTheDoneOnes) {
  add("milk");
  add("eggs");
  browser.click(browser.find_all("li input")[1]);
  browser.reload_page();
  EXPECT_EQ(rows(), "milkRemove|eggsRemove (done)");

  browser.click(browser.find_all("nav a")[1]);
  EXPECT_EQ(browser.url(), "http://localhost:8000/done");
  EXPECT_EQ(browser.title(), "Done - Todo");
  EXPECT_EQ(rows(), "eggsRemove (done)");
  EXPECT_TRUE(browser.errors().empty());
}

TEST_F(TodoInBrowser, AKeptListThatIsNotOneIsReportedAndLeftAlone) {
  browser.storage()["todo-items"] = R"({"id":1})";
  browser.reload_page();
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(browser.errors(), std::vector<std::string>{"the kept todo list is not a list"});
}

}  // namespace
