// The app as a visitor gets it: written by the server, then live in FakeBrowser.

#include <gtest/gtest.h>

#include <string>

#include "newapp_app.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace {

namespace http = pwa::server::http;

// Zero takes the plural branch of Counter's text, so the markup must read "0 clicks".
TEST(NewappOnServer, ThePageIsWrittenWithItsTitleAndNoClicksYet) {
  pwa::App app = newapp::newapp_app();
  pwa::server::Site site(app.router(), newapp::newapp_shell(), "no-static-folder");
  // Beast writes the HTTP version as a number: 11 is HTTP/1.1.
  auto answer =
      pwa::server::to_response(site.handle(pwa::server::Request{http::verb::get, "/", 11}));
  ASSERT_EQ(answer.result_int(), 200);
  EXPECT_NE(answer.body().find("<title>Newapp</title>"), std::string::npos);
  EXPECT_NE(answer.body().find(R"(<span class="clicks">0 clicks</span>)"), std::string::npos)
      << answer.body();
}

// Two clicks cover both branches of the text: 1 gives "1 click", 2 gives "2 clicks". A handler
// that ran twice for one click would fail the first check already.
TEST(NewappInBrowser, EachClickCountsOnce) {
  pwa::App app = newapp::newapp_app();
  pwa::testing::FakeBrowser browser;
  browser.open(app, "/");
  browser.click(browser.find(".counter button"));
  EXPECT_EQ(browser.find(".clicks")->inner_text(), "1 click");
  browser.click(browser.find(".counter button"));
  EXPECT_EQ(browser.find(".clicks")->inner_text(), "2 clicks");
  EXPECT_TRUE(browser.errors().empty());
}

}  // namespace
