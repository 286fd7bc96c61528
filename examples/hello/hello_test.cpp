// The hello app as a visitor gets it: written by the server, then live in FakeBrowser.

#include <gtest/gtest.h>

#include <string>

#include "examples/hello/hello_app.h"
#include "examples/hello/hello_page.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace {

using pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;
namespace http = pwa::server::http;

std::string texts(const std::vector<FakeNode*>& nodes) {
  std::string out;
  for (auto* node : nodes) out += (out.empty() ? "" : "|") + node->inner_text();
  return out;
}

TEST(HelloOnServer, ThePageIsWrittenAsThePreRenderHookLeftIt) {
  pwa::App app = hello::hello_app();
  pwa::server::Site site(app.router(), hello::hello_shell(), "no-static-folder");
  auto answer =
      pwa::server::to_response(site.handle(pwa::server::Request{http::verb::get, "/", 11}));
  ASSERT_EQ(answer.result_int(), 200);
  // No handler, hook or request of the browser's has run: no message of the day, no waves.
  EXPECT_NE(answer.body().find(
                R"(<div id="app-pre-render"><div class="hello wide"><p class="side">Drawn by )"
                R"(the server</p><ul><li class="greeter"><span>Hello, World!</span><button>Wave)"
                R"(</button></li><li class="greeter"><span>Hello, Moon!</span><button>Wave)"
                R"(</button></li></ul><form><input name="name" value=""><input type="submit" )"
                R"(value="Add"></form><button class="reverse">Turn around</button><a )"
                R"(href="/about">About</a></div></div>)"),
            std::string::npos)
      << answer.body();
  EXPECT_EQ(site.handle(pwa::server::Request{http::verb::get, "/nothing", 11}).status,
            http::status::not_found);
}

class HelloInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    browser.serve("http://localhost:8000/web/motd.txt", 200, "Be kind.");
    browser.open(app, "/");
  }
  std::string greeters() { return texts(browser.find_all(".greeter")); }

  pwa::App app = hello::hello_app();
  FakeBrowser browser;
};

TEST_F(HelloInBrowser, MountsLiveAndFetchesTheMessageOncePerPage) {
  EXPECT_EQ(browser.find(".side")->inner_text(), "Drawn by the browser");
  EXPECT_EQ(browser.find(".motd")->inner_text(), "Be kind.");
  browser.reload_page();
  EXPECT_EQ(browser.find(".motd")->inner_text(), "Be kind.");
  EXPECT_EQ(browser.count_requests("http://localhost:8000/web/motd.txt"), 2)
      << "a reload is a fresh page with an empty state store";
  EXPECT_TRUE(browser.errors().empty());
}

TEST_F(HelloInBrowser, WavesStayWithTheirNameWhenTheListTurnsAround) {
  browser.click(browser.find_all(".greeter button")[0]);
  browser.click(browser.find_all(".greeter button")[0]);
  EXPECT_EQ(greeters(), "Hello, World!Wave2 waves|Hello, Moon!Wave");

  browser.reset_writes();
  browser.click(browser.find(".reverse"));
  EXPECT_EQ(greeters(), "Hello, Moon!Wave|Hello, World!Wave2 waves");
  EXPECT_EQ(browser.writes(FakeBrowser::WriteEffect::move), 1) << "one greeter moves";
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::create_element), 0) << "nothing is drawn anew";
}

TEST_F(HelloInBrowser, TheFormAddsANameOnTopOnce) {
  browser.type(browser.find("form input"), "Sun");
  EXPECT_TRUE(browser.submit(browser.find("form"))) << "the page stays: the form is not sent";
  EXPECT_EQ(greeters(), "Hello, Sun!Wave|Hello, World!Wave|Hello, Moon!Wave");
  EXPECT_EQ(browser.find("form input")->value(), "") << "the text box is cleared for the next name";

  browser.type(browser.find("form input"), "Moon");
  browser.submit(browser.find("form"));
  EXPECT_EQ(greeters(), "Hello, Sun!Wave|Hello, World!Wave|Hello, Moon!Wave");
}

TEST_F(HelloInBrowser, TheAboutLinkNavigatesInPlace) {
  browser.serve("http://localhost:8000/web/about.txt", 200, "Made with pwa/.");
  EXPECT_TRUE(browser.click(browser.find(".hello a")));
  EXPECT_EQ(browser.url(), "http://localhost:8000/about");
  EXPECT_EQ(browser.find(".about p")->inner_text(), "Made with pwa/.");
  EXPECT_EQ(browser.find(".visits")->inner_text(), "1");
  EXPECT_EQ(browser.title(), "About hello");
  EXPECT_EQ(browser.reloads(), 0);
  browser.back();
  EXPECT_EQ(browser.find(".side")->inner_text(), "Drawn by the browser");
}

TEST_F(HelloInBrowser, AnAnswerForAPageLeftBehindIsDropped) {
  browser.hold("http://localhost:8000/web/about.txt");
  browser.click(browser.find(".hello a"));
  browser.back();
  auto& request = browser.requests().back();
  ASSERT_EQ(request.request.url, "http://localhost:8000/web/about.txt");
  request.answer(pwa::HttpResponse{200, "too late"});
  browser.run_until_idle();
  EXPECT_EQ(browser.find(".side")->inner_text(), "Drawn by the browser");
  EXPECT_TRUE(browser.errors().empty());
}

}  // namespace
