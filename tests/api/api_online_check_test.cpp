// Online checks against little sites on loopback, and the allow-list that bounds them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "api/allowlist.h"
#include "api/online_check.h"
#include "api/probe.h"
#include "tests/api/api_process_support.h"
#include "tests/api/api_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace api_test;
using namespace std::chrono_literals;
using testing::HasSubstr;

// Checks the allow-list parser, a single probe, the checker that shares and remembers answers, and
// finally the running program, with loopback listeners or a scripted look in place of real sites.
// In the checker tests an answer known at once lands in `now`, while a later one arrives through a
// promise that the checker's callback fulfils. The scripted look holds each look until the test
// releases it, so the test decides when an answer exists. Counts of looks and connections then
// show whether an answer was shared, remembered or fetched again.
const api::ProbeOptions quick{std::chrono::milliseconds(1500), ""};
// For looks that must fail for another reason than time: a loaded machine (the sanitizer build
// beside the other checks) can take seconds to read the system's roots for a handshake.
const api::ProbeOptions patient{std::chrono::seconds(20), ""};

// `fields` goes in verbatim before Content-Length, so each field passed must carry its own "\r\n";
// without it the two headers would run together.
std::string answer_with(const char* status_line, const char* fields = "") {
  return std::string("HTTP/1.1 ") + status_line + "\r\n" + fields + "Content-Length: 0\r\n\r\n";
}

TEST(ApiAllowlistTest, ReadsOneAddressALineAndNamesTheFirstBadLine) {
  // One input covers a comment, a blank line, a CRLF ending, spaces on both sides and a last line
  // without a newline. Two addresses must remain, trimmed and in input order.
  auto list = api::parse_allowlist(
      "# friends\n\nhttps://tilde.town/\r\n   http://127.0.0.1:8080/status?x=1  \n#end");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(*list,
            (std::vector<std::string>{"https://tilde.town/", "http://127.0.0.1:8080/status?x=1"}));

  // In turn: another scheme, no scheme, user information, a fragment, an empty host, a space in
  // the host and an encoded NUL in the host.
  for (const char* bad :
       {"ftp://tilde.town/", "tilde.town", "https://user@tilde.town/", "https://tilde.town/#top",
        "https:///path", "https://ti lde.town/", "https://tilde%00.town/"}) {
    auto parsed = api::parse_allowlist(std::string("https://sdf.org/\n") + bad + "\n");
    ASSERT_FALSE(parsed) << bad;
    EXPECT_THAT(parsed.error(), HasSubstr("line 2")) << bad;
  }
}

TEST(ApiAllowlistTest, TheShippedListHoldsExactlyTheGalaxiesPagesLinks) {
  std::ifstream page(std::string(ORBELUNE_SOURCE_DIR) + "/src/pages/galaxies_page.cpp");
  std::stringstream source;
  source << page.rdbuf();
  std::string text = source.str();
  std::set<std::string> links;
  // The pattern itself contains `)"`, which would end a plain raw string early; hence the `re`
  // delimiter.
  std::regex link(R"re(\.Link\("([^"]+)"\))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
       ++it) {
    // Group 1 is the address between the quotes. The set drops order and repeats, so only the
    // contents are compared below.
    links.insert((*it)[1]);
  }
  // Guards the comparison below: if the pattern stopped matching, an empty set could equal an
  // empty list. A link added to the page has to change this number as well as the shipped list.
  ASSERT_EQ(links.size(), 6u);

  auto shipped = api::read_allowlist(std::string(ORBELUNE_SOURCE_DIR) + "/api/allowlist.txt");
  ASSERT_TRUE(shipped) << shipped.error();
  EXPECT_EQ(std::set<std::string>(shipped->begin(), shipped->end()), links);
}

TEST(ApiProbeTest, IsOnlineForAnyAnswerBelow500AndFollowsNoRedirect) {
  // The target of the 301 case. It outlives the loop, so a connection made by following the
  // redirect would still be waiting when it is checked at the end.
  SilentListener elsewhere;
  struct Case {
    std::string answer;
    bool online;
    unsigned status;
  };
  // 499 and 500 sit on either side of the limit. The last answer is no HTTP at all, so no status
  // can be read and 0 is expected.
  const Case cases[] = {
      {answer_with("200 OK"), true, 200},
      {answer_with("404 Not Found"), true, 404},
      {answer_with("301 Moved Permanently", ("Location: " + elsewhere.address() + "\r\n").c_str()),
       true, 301},
      {answer_with("499 Client Closed"), true, 499},
      {answer_with("500 Internal Server Error"), false, 500},
      {answer_with("503 Service Unavailable"), false, 503},
      {"SSH-2.0-OpenSSH_9.2\r\n", false, 0},
  };
  for (const auto& c : cases) {
    TestSite site(c.answer);
    auto result = api::probe(site.address("/status?from=orbelune"), quick);
    EXPECT_EQ(result.online, c.online) << c.answer << result.detail;
    EXPECT_EQ(result.status, c.status) << c.answer;
    // Exactly one connection also rules out a second try after a 500 or an unreadable answer.
    EXPECT_EQ(site.connections(), 1);
    EXPECT_THAT(site.requests(), testing::StartsWith("GET /status?from=orbelune HTTP/1.1\r\n"));
    EXPECT_THAT(site.requests(), HasSubstr("Host: 127.0.0.1:"));
  }
  EXPECT_FALSE(elsewhere.connection_waiting());
}

TEST(ApiProbeTest, IsOfflineWhenNothingAnswersInTime) {
  auto refused = api::probe("http://127.0.0.1:" + std::to_string(closed_port()) + "/", quick);
  EXPECT_FALSE(refused.online);
  EXPECT_THAT(refused.detail, HasSubstr("connect"));

  // Unlike the refused case, a connection does come about here, as the count of 1 shows, but no
  // status arrives within the 300 ms.
  TestSite mute("");
  auto silent = api::probe(mute.address(), {std::chrono::milliseconds(300), ""});
  EXPECT_FALSE(silent.online);
  EXPECT_EQ(silent.status, 0u);
  EXPECT_EQ(mute.connections(), 1);
}

TEST(ApiProbeTest, TrustsHttpsOnlyWithAVerifiedCertificateForTheHost) {
  test_support::TempFolder folder{"orbelune-api-test"};
  TestCertificates for_loopback("IP:127.0.0.1");
  TestCertificates for_another_host("DNS:other.example");
  test_support::write_file(folder / "loopback-ca.pem", for_loopback.authority_pem);
  test_support::write_file(folder / "other-ca.pem", for_another_host.authority_pem);
  // A copy of `patient` that differs only in the extra authority, so the next two cases differ in
  // trust and not in time allowed.
  api::ProbeOptions trusting = patient;
  trusting.extra_ca_file = (folder / "loopback-ca.pem").string();

  {
    TestSite site(answer_with("200 OK"), &for_loopback);
    auto result = api::probe(site.address(), trusting);
    EXPECT_TRUE(result.online) << result.detail;
    EXPECT_EQ(result.status, 200u);
    EXPECT_THAT(site.requests(), testing::StartsWith("GET / HTTP/1.1\r\n"));
  }
  {
    // The system's roots know nothing of the test authority.
    TestSite site(answer_with("200 OK"), &for_loopback);
    auto result = api::probe(site.address(), patient);
    EXPECT_FALSE(result.online);
    EXPECT_THAT(result.detail, HasSubstr("tls handshake"));
    // Nothing of the request may reach a site whose handshake failed.
    EXPECT_EQ(site.requests(), "");
  }
  {
    // A trusted authority, but the certificate names another host.
    TestSite site(answer_with("200 OK"), &for_another_host);
    api::ProbeOptions other = patient;
    // Trusting this certificate's own authority leaves the host name as the reason for the
    // failure; otherwise this would repeat the case above.
    other.extra_ca_file = (folder / "other-ca.pem").string();
    auto result = api::probe(site.address(), other);
    EXPECT_FALSE(result.online);
    EXPECT_THAT(result.detail, HasSubstr("tls handshake"));
    EXPECT_EQ(site.requests(), "");
  }
}

// What the checker tells one asker, at once or when a look ends.
struct Asked {
  // Empty means that the answer is still to come through `told`.
  std::optional<bool> now;
  // Shared with the callback, so the promise still exists if a look ends after the asker has given
  // up and gone.
  std::shared_ptr<std::promise<bool>> later = std::make_shared<std::promise<bool>>();
  // Members are initialized in order of declaration, so this has to stay below `later`.
  std::future<bool> told = later->get_future();
};

// The callback holds the promise and not the Asked itself. A promise takes one value, so a second
// call of the same callback would throw from set_value.
std::unique_ptr<Asked> ask(api::OnlineChecker& checker, const std::string& address) {
  auto asked = std::make_unique<Asked>();
  asked->now =
      checker.online(address, [later = asked->later](bool online) { later->set_value(online); });
  return asked;
}

// The answer, however it comes; a look that never ends fails the test instead of hanging it.
bool answer(api::OnlineChecker& checker, const std::string& address) {
  auto asked = ask(checker, address);
  if (asked->now) return *asked->now;
  if (asked->told.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer for " << address;
    return false;
  }
  // get() empties the future, so an answer can be taken from it once.
  return asked->told.get();
}

TEST(ApiOnlineCheckerTest, NeverContactsAnAddressOffTheList) {
  SilentListener unlisted;
  TestSite listed(answer_with("200 OK"));
  api::OnlineChecker checker({listed.address()}, quick);
  // Spelled otherwise, an address is another address.
  for (const auto& address :
       {unlisted.address(), listed.address() + "?", "HTTP" + listed.address().substr(4)}) {
    auto asked = ask(checker, address);
    // The refusal is an immediate false; an empty `now` would mean that a look had been started.
    EXPECT_EQ(asked->now, false) << address;
  }
  EXPECT_FALSE(unlisted.connection_waiting());
  EXPECT_EQ(listed.connections(), 0);
  // The counterpart: the same checker does reach the listed address, so the zero above doesn't
  // come from a site that could not be reached.
  EXPECT_TRUE(answer(checker, listed.address()));
  EXPECT_EQ(listed.connections(), 1);
}

// A look that takes as long as the test wants, counting how often it was made.
class ScriptedLook {
 public:
  // The look is counted before it waits, so looks() shows one that is still held. Waiting gives up
  // the mutex, which lets release() and looks() in meanwhile.
  api::ProbeResult operator()(const std::string&) {
    std::unique_lock lock(mutex_);
    ++looks_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ > 0; });
    // Each release lets one look through. A release made before any look stays counted, and the
    // next look then ends without waiting.
    --released_;
    return {online_, online_ ? 200u : 0u, ""};
  }
  void release(bool online) {
    std::lock_guard lock(mutex_);
    online_ = online;
    ++released_;
    changed_.notify_all();
  }
  int looks() {
    std::lock_guard lock(mutex_);
    return looks_;
  }

 private:
  // Guards the three values below, which the test and the looks may touch from different threads.
  std::mutex mutex_;
  std::condition_variable changed_;
  int looks_ = 0;
  int released_ = 0;
  bool online_ = false;
};

TEST(ApiOnlineCheckerTest, EveryoneAskingBeforeTheFirstAnswerSharesOneLookAndIsToldItsAnswer) {
  const std::string site = "http://127.0.0.1:9/";
  ScriptedLook look;
  // Captured by reference because a ScriptedLook holds a mutex and can't be copied. It is declared
  // before the checker and so destroyed after it.
  api::OnlineChecker checker({site}, [&look](const std::string& a) { return look(a); });
  // Each of these returns while the look is held: nobody waits for it.
  std::vector<std::thread> visitors;
  std::mutex asked_mutex;
  std::vector<std::unique_ptr<Asked>> asked;
  for (int i = 0; i < 16; ++i) {
    visitors.emplace_back([&] {
      for (int j = 0; j < 10; ++j) {
        // Asked outside the lock, so that the 16 threads really overlap; only storing the result
        // is serialized.
        auto one = ask(checker, site);
        std::lock_guard lock(asked_mutex);
        asked.push_back(std::move(one));
      }
    });
  }
  // The look is released only further down, so an ask that waited for it would leave this join
  // hanging.
  for (auto& visitor : visitors) visitor.join();
  ASSERT_TRUE(eventually([&] { return look.looks() == 1; }));
  for (const auto& one : asked) {
    EXPECT_EQ(one->now, std::nullopt);  // nothing is known before the first look ends
    EXPECT_EQ(one->told.wait_for(0s), std::future_status::timeout);
  }

  // One release has to satisfy all 160 askers. A second look would find no release left and raise
  // the count checked at the end.
  look.release(true);
  for (const auto& one : asked) {
    ASSERT_EQ(one->told.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(one->told.get());
  }
  EXPECT_EQ(ask(checker, site)->now, true);
  EXPECT_EQ(look.looks(), 1);
}

TEST(ApiOnlineCheckerTest, UsesAnAnswerForAWhileThenWaitsForANewLook) {
  const std::string site = "http://127.0.0.1:9/";
  {
    ScriptedLook look;
    api::OnlineChecker remembering(
        {site}, [&look](const std::string& a) { return look(a); }, std::chrono::minutes(1));
    // Released ahead of the ask, so the look ends as soon as it starts.
    look.release(true);
    EXPECT_TRUE(answer(remembering, site));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ask(remembering, site)->now, true);
    EXPECT_EQ(look.looks(), 1);
  }
  ScriptedLook look;
  // With an age limit of zero, the answer is already too old at the next ask.
  api::OnlineChecker forgetting(
      {site}, [&look](const std::string& a) { return look(a); }, std::chrono::milliseconds(0));
  look.release(true);
  EXPECT_TRUE(answer(forgetting, site));
  // An old answer is not given again: the next ask waits for the new look and is told its answer.
  auto next = ask(forgetting, site);
  // The first look used up the only release, so the second is held and can't have answered yet.
  EXPECT_EQ(next->now, std::nullopt);
  ASSERT_TRUE(eventually([&] { return look.looks() == 2; }));
  // The opposite of the first answer, so that a stale true could not pass for the new one.
  look.release(false);
  ASSERT_EQ(next->told.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(next->told.get());
}

TEST(ApiOnlineCheckerTest, ALookThatFailsUnexpectedlyCountsAsOfflineAndIsMadeAgain) {
  const std::string site = "http://127.0.0.1:9/";
  std::atomic<int> looks{0};
  api::OnlineChecker checker(
      {site},
      [&looks](const std::string&) -> api::ProbeResult {
        // `looks++` yields 0 for the first look, which throws, and 1 for the second, which reports
        // online. The zero age below makes the second ask look again.
        if (looks++ == 0) throw std::runtime_error("out of threads");
        return {true, 200, ""};
      },
      std::chrono::milliseconds(0));
  EXPECT_FALSE(answer(checker, site));
  EXPECT_TRUE(answer(checker, site));
}

// The real program, just started, with a listed site that is up: the very first check waits for
// the look and says online, and checks that come after are told at once.
TEST(ApiOnlineCheckProcessTest, TheFirstCheckAfterAStartAnswersOnlineForASiteThatIsUp) {
  test_support::TempFolder folder{"orbelune-api-process"};
  TestSite up(answer_with("200 OK"));
  // The site's address is known only once it exists, so it comes first, then the list that names
  // it, then the program.
  test_support::write_file(folder / "allowlist.txt", up.address() + "\n");
  api_process::Settings settings{{"ORBELUNE_API_DB", (folder / "api.db").string()},
                                 {"ORBELUNE_API_ALLOWLIST", (folder / "allowlist.txt").string()}};
  unsigned short port = 0;
  auto api = api_process::start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  const std::string ask = R"({"url":")" + up.address() + "\"}";
  for (int i = 0; i < 3; ++i) {
    auto answer = api_process::exchange(port, http::verb::post, "/checkonline", ask,
                                        {{"Origin", "http://localhost:8000"}});
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(answer.body(), R"({"status":true})") << "ask " << i;
    EXPECT_EQ(answer[http::field::access_control_allow_origin], "http://localhost:8000");
  }
  // Three asks but one connection: the second and third were answered from the first look.
  EXPECT_EQ(up.connections(), 1);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

}  // namespace
