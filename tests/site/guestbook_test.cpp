// The guestbook on the home page: the cached list and its digest over visits, the form's limits
// and the send, counted by the requests actually sent.

#include <gtest/gtest.h>

#include "pwa/app.h"
#include "pwa/base/base64.h"
#include "pwa/storage.h"
#include "pwa/testing/fake_browser.h"
#include "src/actions.h"
#include "src/data/fragments.h"
#include "src/pages/about_page.h"
#include "src/pages/homepage.h"
#include "tests/support/sha256.h"

namespace {

using namespace orbelune;
using namespace pwa;
using FakeBrowser = pwa::testing::FakeBrowser;
using pwa::testing::FakeNode;

// The second name contains markup to show that it is escaped, and its time has an offset to show
// that dates keep their own zone.
const std::string list_body =
    R"([{"id":"2","name":"Bob","message":"second","time":"2026-12-19T10:00:00Z"},)"
    R"({"id":"1","name":"<i>Ann</i>","message":"first","time":"2026-12-18T09:30:00+01:00"}])";

// The digest line that the site API serves for a comment list.
std::string digest_of(const std::string& body) {
  // The newline belongs to the digest: 64 hex digits plus one byte, compared and stored as a
  // whole.
  return test_support::sha256_hex(body) + "\n";
}

// Storage holds a byte string as JSON, meaning its base64 text in double quotes.
std::string stored_bytes(const std::string& bytes) {
  return "\"" + base64_encode(bytes) + "\"";
}

class Guestbook : public ::testing::Test {
 protected:
  void SetUp() override {
    app.route("/", Homepage{});
    app.route("/about", AboutPage{});
    app.handle(actions::get_html, handleGetHTML);
  }
  void visit() {
    // Requests from an earlier visit are dropped, so the counts cover this visit alone.
    browser.requests().clear();
    browser.open(app, "/");
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto* name : browser.find_all(".comment .name")) out.push_back(name->inner_text());
    return out;
  }
  // The requests sent to the site API, leaving out the page's fragments.
  int api_requests() {
    // The two addresses are matched whole, so a digest request does not count as a list request
    // although it begins with the same text.
    return browser.count_requests("/comment") + browser.count_requests("/commenthash");
  }
  // Gives the response to each recorded request for this exact URL, then lets the browser run
  // until idle, so the caller can check the page straight away. Call hold() for the URL
  // beforehand, so that the request is still waiting.
  void answer(const std::string& url, const HttpResponse& response) {
    for (auto& sent : browser.requests()) {
      if (sent.request.url == url) sent.answer(response);
    }
    browser.run_until_idle();
  }
  // Leaves storage as a finished visit would: the list together with the digest that matches it.
  void cache(const std::string& body) {
    browser.storage()["comments"] = stored_bytes(body);
    browser.storage()["lasthash"] = stored_bytes(digest_of(body));
  }

  App app;
  FakeBrowser browser;
};

// Without a stored digest there is nothing to compare, so the list is fetched directly and no
// digest is requested. The bytes are stored exactly as received. The name in italics must appear
// as text, hence the check of inner_html for the escaped brackets.
TEST_F(Guestbook, AFirstVisitDownloadsTheListAndCachesItWithItsDigest) {
  browser.serve("/comment", 200, list_body);
  visit();
  EXPECT_EQ(names(), (std::vector<std::string>{"Bob", "<i>Ann</i>"}));
  EXPECT_EQ(browser.find(".comment .name")->inner_html(), "Bob");
  EXPECT_EQ(browser.find_all(".comment .name")[1]->inner_html(), "&lt;i&gt;Ann&lt;/i&gt;");
  EXPECT_EQ(browser.find_all(".comment .date")[1]->inner_text(), "Fri, 18 Dec 2026 09:30:00 +0100");
  EXPECT_EQ(browser.console(), std::vector<std::string>{"Program thinks lasthash is empty"});
  EXPECT_EQ(browser.errors().size(), 1u);  // the empty cache does not decode
  EXPECT_EQ(browser.count_requests("/comment"), 1);
  EXPECT_EQ(browser.count_requests("/commenthash"), 0);
  EXPECT_EQ(browser.storage()["comments"], stored_bytes(list_body));
  EXPECT_EQ(browser.storage()["lasthash"], stored_bytes(digest_of(list_body)));
}

TEST_F(Guestbook, AnUnchangedListCostsOneDigestRequest) {
  cache(list_body);
  // Holding the answer makes it possible to see that the cached list is on the page before the
  // network has replied.
  browser.hold("/commenthash");
  visit();
  EXPECT_EQ(names().size(), 2u);  // shown before any answer
  answer("/commenthash", HttpResponse{200, digest_of(list_body)});
  EXPECT_EQ(names().size(), 2u);
  EXPECT_EQ(api_requests(), 1);
  EXPECT_TRUE(browser.console().empty());
  EXPECT_TRUE(browser.errors().empty());
}

// The comparison is byte for byte: a digest without its newline, or with a space after it, counts
// as different. The stored digest is computed from the downloaded list, not copied from the
// answer, so it equals digest_of(newer) in all three cases although two of the answers do not.
TEST_F(Guestbook, AChangedOrMisshapenDigestDownloadsTheListAgain) {
  const std::string newer = R"([{"name":"Cy","message":"new","time":"2026-12-20T00:00:00Z"}])";
  for (const std::string& answer :
       {digest_of(newer), digest_of(list_body).substr(0, 64), digest_of(list_body) + " "}) {
    cache(list_body);
    // Each case gets its own browser, so console lines and request counts start from zero. The
    // fixture's browser only supplies the prepared storage.
    FakeBrowser fresh;
    fresh.storage() = browser.storage();
    fresh.serve("/commenthash", 200, answer);
    fresh.serve("/comment", 200, newer);
    fresh.open(app, "/");
    EXPECT_EQ(fresh.console(), std::vector<std::string>{"Hash calculation is different"});
    EXPECT_EQ(fresh.count_requests("/comment"), 1);
    EXPECT_EQ(fresh.find(".comment .name")->inner_text(), "Cy");
    EXPECT_EQ(fresh.storage()["lasthash"], stored_bytes(digest_of(newer)));
  }
}

// A failed digest request is logged once and ends the check. It does not fall back to downloading
// the list, hence a single API request.
TEST_F(Guestbook, AnUnreachableApiLeavesTheCachedList) {
  cache(list_body);
  visit();  // nothing served: refused
  EXPECT_EQ(names().size(), 2u);
  EXPECT_EQ(browser.errors().size(), 1u);
  EXPECT_EQ(api_requests(), 1);
}

TEST_F(Guestbook, AListServedWithoutEmailAddressesReplacesACachedOneWithThem) {
  // The same comment as the site API listed it before it kept the addresses to itself, and now.
  const std::string with_email =
      R"([{"id":"1","name":"Ann","website":"https://ann.example/","email":"ann@example.org",)"
      R"("message":"hi","time":"2026-12-18T09:30:00Z"}])";
  const std::string without_email = R"([{"id":"1","name":"Ann","website":"https://ann.example/",)"
                                    R"("message":"hi","time":"2026-12-18T09:30:00Z"}])";
  cache(with_email);
  browser.serve("/commenthash", 200, digest_of(without_email));
  browser.serve("/comment", 200, without_email);
  visit();
  EXPECT_EQ(names(), std::vector<std::string>{"Ann"});
  EXPECT_EQ(browser.find(".comment .date")->inner_text(), "Fri, 18 Dec 2026 09:30:00 UTC");
  // No error means that the older body, with its extra key, still decodes before it is replaced.
  EXPECT_TRUE(browser.errors().empty());
  EXPECT_EQ(browser.count_requests("/comment"), 1);
  EXPECT_EQ(browser.storage()["comments"], stored_bytes(without_email));
}

// The body is stored whatever the status, and decoding it is what fails. The page therefore shows
// no comments, while the 502 text sits in the cache.
TEST_F(Guestbook, AnErrorPageIsCachedButNotShown) {
  browser.serve("/comment", 502, "<html>Bad Gateway</html>");
  visit();
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(browser.errors().size(), 2u);  // the empty cache, then the error page
  EXPECT_EQ(browser.storage()["comments"], stored_bytes("<html>Bad Gateway</html>"));
}

// A matching digest is taken to mean that the cached list is current, even when no list is stored.
// Nothing is downloaded then, and the guestbook stays empty.
TEST_F(Guestbook, OnlyADigestStoredShowsNothingUntilTheListChanges) {
  browser.storage()["lasthash"] = stored_bytes(digest_of(list_body));
  browser.serve("/commenthash", 200, digest_of(list_body));
  visit();
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(browser.errors().size(), 2u);
  EXPECT_EQ(browser.count_requests("/comment"), 0);
}

// The first value is a JSON string but not base64, the second is JSON but not a string. Unlike an
// absent entry, which leads to a download, either one stops the run after one error and before any
// API request.
TEST_F(Guestbook, UndecodableStorageEndsTheRunAtOnce) {
  for (const std::string& value : {std::string("\"not base64!\""), std::string("42")}) {
    FakeBrowser fresh;
    fresh.storage()["comments"] = value;
    fresh.open(app, "/");
    EXPECT_EQ(fresh.errors().size(), 1u) << value;
    EXPECT_EQ(fresh.count_requests("/commenthash") + fresh.count_requests("/comment"), 0);
  }
}

// The list request is still waiting when the visitor moves to another page. Its late answer is
// stored for the next visit, and the departed guestbook must not log a further error.
TEST_F(Guestbook, AGuestbookLeftMidTaskStillCachesButShowsNothing) {
  browser.hold("/comment");
  visit();
  browser.engine().on_link("/about");
  browser.run_until_idle();
  answer("/comment", HttpResponse{200, list_body});
  EXPECT_EQ(browser.storage()["comments"], stored_bytes(list_body));
  EXPECT_EQ(browser.errors().size(), 1u);  // only the first visit's empty cache
}

TEST_F(Guestbook, ANewCommentOnTopIsOneNodeMore) {
  // Dropping the opening bracket of list_body lets the new comment be joined in front of the two
  // old ones.
  const std::string newer =
      R"([{"id":"3","name":"Cy","message":"third","time":"2026-12-20T00:00:00Z"},)" +
      list_body.substr(1);
  cache(list_body);
  browser.hold("/commenthash");
  browser.serve("/comment", 200, newer);
  visit();
  // Resetting between the cached render and the digest's answer leaves only the update's own
  // writes to count.
  browser.reset_writes();
  answer("/commenthash", HttpResponse{200, digest_of(newer)});
  EXPECT_EQ(names(), (std::vector<std::string>{"Cy", "Bob", "<i>Ann</i>"}));
  // One insertion and no moved, removed or rewritten node means that the old comments kept their
  // nodes. Matching rows by position would have rewritten their texts instead.
  EXPECT_EQ(browser.writes(FakeBrowser::DomEdit::insert_before), 1);
  EXPECT_EQ(browser.writes(FakeBrowser::WriteEffect::move) +
                browser.writes(FakeBrowser::DomEdit::remove) +
                browser.writes(FakeBrowser::DomEdit::set_text),
            0);
}

class GuestbookForm : public Guestbook {
 protected:
  // An empty list with a matching digest makes the opening visit quiet. Its requests are then
  // cleared, so the first one recorded in a test comes from the form.
  void SetUp() override {
    Guestbook::SetUp();
    cache("[]");
    browser.serve("/commenthash", 200, digest_of("[]"));
    browser.serve("/comment", 200, "[]");
    visit();
    browser.requests().clear();
  }
  // Email and website are left untouched when empty. The result is that of submit(), true when the
  // page cancelled the browser's own sending of the form.
  bool send(const std::string& name, const std::string& message, const std::string& email = "",
            const std::string& website = "") {
    browser.type(browser.find("input#name"), name);
    browser.type(browser.find("textarea#message"), message);
    if (!email.empty()) browser.type(browser.find("input#email"), email);
    if (!website.empty()) browser.type(browser.find("input#website"), website);
    return browser.submit(browser.find("form.guestbook-form"));
  }
  // Counts by method because reading the list and sending a comment use the same URL.
  int posts() {
    int count = 0;
    for (auto& sent : browser.requests()) count += sent.request.method == "POST";
    return count;
  }
};

// The empty email leaves no key in the body, and the time goes out as the zero time. The list is
// reloaded through its digest request, which is what the count of /commenthash shows.
TEST_F(GuestbookForm, SendsAValidCommentThenClearsAndReloads) {
  EXPECT_TRUE(send("Tom <3", "hello & bye", "", "https://tom.example"));
  ASSERT_EQ(posts(), 1);
  const auto& post = browser.requests()[0].request;
  EXPECT_EQ(post.url, "/comment");
  EXPECT_EQ(post.body,
            R"({"name":"Tom \u003c3","website":"https://tom.example","message":"hello \u0026 bye",)"
            R"("time":"0001-01-01T00:00:00Z"})");
  ASSERT_EQ(post.headers.size(), 1u);
  EXPECT_EQ(post.headers[0],
            (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
  EXPECT_EQ(browser.count_requests("/commenthash"), 1);  // the reload

  // The fields were cleared: a second press without editing sends nothing.
  browser.submit(browser.find("form.guestbook-form"));
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(browser.console().back(), "Error: one or more field(s) are empty. For now unhandled");
}

TEST_F(GuestbookForm, WhileASendIsUnansweredFurtherSubmitsDoNothing) {
  browser.hold("/comment");
  // The same node is checked before, during and after the send, so renders have to patch the
  // button and not replace it.
  auto* button = browser.find(".submit-field input");
  ASSERT_EQ(button->attribute("disabled"), nullptr);
  EXPECT_TRUE(send("Tom", "hello"));
  // Pressed again, and the form sent again by the keyboard: each submit is still cancelled.
  EXPECT_TRUE(browser.submit(browser.find("form.guestbook-form")));
  EXPECT_TRUE(browser.submit(browser.find("form.guestbook-form")));
  EXPECT_EQ(posts(), 1);
  EXPECT_NE(button->attribute("disabled"), nullptr);
  ASSERT_NE(button->attribute("aria-busy"), nullptr);
  EXPECT_EQ(*button->attribute("aria-busy"), "true");
  // The reload waits for the answer to the send.
  EXPECT_EQ(browser.count_requests("/commenthash"), 0);

  answer("/comment", HttpResponse{200, "ok"});
  EXPECT_EQ(button->attribute("disabled"), nullptr);
  EXPECT_EQ(button->attribute("aria-busy"), nullptr);
  EXPECT_EQ(browser.count_requests("/commenthash"), 1);  // the reload, once

  // Free again: the next comment goes out.
  send("Ann", "again");
  EXPECT_EQ(posts(), 2);
}

// A name may have 40 bytes and a message 360. One byte more in either shows the modal and sends
// nothing.
TEST_F(GuestbookForm, LimitsCountBytes) {
  struct Case {
    std::string name, message;
    bool sent;
  } cases[] = {
      {std::string(40, 'n'), std::string(360, 'm'), true},
      {std::string(41, 'n'), "m", false},
      {"n", std::string(361, 'm'), false},
      {[] {
         std::string s;
         // This letter takes two bytes in UTF-8, so 20 of them fill the 40 bytes exactly.
         for (int i = 0; i < 20; ++i) s += "é";
         return s;
       }(),
       "m", true},
      {[] {
         std::string s;
         // 21 letters make 42 bytes, too long although well under 40 characters.
         for (int i = 0; i < 21; ++i) s += "é";
         return s;
       }(),
       "m", false},
  };
  for (const auto& c : cases) {
    browser.requests().clear();
    send(c.name, c.message);
    EXPECT_EQ(posts(), c.sent ? 1 : 0) << c.name.size();
    EXPECT_EQ(browser.find("#gbModal") != nullptr, !c.sent) << c.name.size();
    if (!c.sent) {
      EXPECT_EQ(browser.console().back(), "Error: Your message is too long fucker");
      // The modal has to be gone before the next case, which may expect to find none.
      browser.click(browser.find("#gbModal span.close"));  // both handlers close it: once is enough
      EXPECT_EQ(browser.find("#gbModal"), nullptr);
    }
  }
}

// A 500 answer is not logged as an error, while a failed connection is. In both cases the form is
// cleared and the digest requested again; the count reaches 2 because the requests are not cleared
// in between.
TEST_F(GuestbookForm, TheAnswerDecidesOnlyWhetherThePageRendersAgain) {
  browser.serve("/comment", 500, "");
  send("Ann", "hi");
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(browser.count_requests("/commenthash"), 1);
  EXPECT_TRUE(std::none_of(browser.console().begin(), browser.console().end(),
                           [](const std::string& line) { return line.starts_with("err: "); }));

  browser.serve_error("/comment", "connection refused");
  send("Ann", "again");
  EXPECT_EQ(browser.console().back(), "err: connection refused");
  EXPECT_EQ(browser.count_requests("/commenthash"), 2);  // cleared and reloaded all the same
}

}  // namespace
