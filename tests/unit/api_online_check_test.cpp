// Online checks against little sites on loopback, and the allow-list that bounds them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "api/allowlist.h"
#include "api/online_check.h"
#include "api/probe.h"
#include "tests/unit/api_test_support.h"
#include "tests/unit/support/temp_folder.h"

namespace {

using namespace api_test;
using namespace std::chrono_literals;
using testing::HasSubstr;

// The limits most probes here run with: 1.5 seconds for an answer. Tests that need another
// authority copy this and set extra_ca_file.
const api::ProbeOptions quick{std::chrono::milliseconds(1500), ""};

// A whole response without a body. Each of the extra `fields` must bring its own "\r\n", as they
// are put in just before Content-Length.
std::string answer_with(const char* status_line, const char* fields = "") {
  return std::string("HTTP/1.1 ") + status_line + "\r\n" + fields + "Content-Length: 0\r\n\r\n";
}

TEST(ApiAllowlistTest, ReadsOneAddressALineAndNamesTheFirstBadLine) {
  // Covers a comment, an empty line, a "\r\n" ending, spaces around an address and a last line
  // without a newline. The two addresses come out trimmed, in file order and with the query kept.
  auto list = api::parse_allowlist(
      "# friends\n\nhttps://tilde.town/\r\n   http://127.0.0.1:8080/status?x=1  \n#end");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(*list,
            (std::vector<std::string>{"https://tilde.town/", "http://127.0.0.1:8080/status?x=1"}));

  // In turn: another scheme, no scheme, a user name, a fragment, an empty host, a space in the
  // host and an escape in the host.
  for (const char* bad :
       {"ftp://tilde.town/", "tilde.town", "https://user@tilde.town/", "https://tilde.town/#top",
        "https:///path", "https://ti lde.town/", "https://tilde%00.town/"}) {
    auto parsed = api::parse_allowlist(std::string("https://sdf.org/\n") + bad + "\n");
    ASSERT_FALSE(parsed) << bad;
    EXPECT_THAT(parsed.error(), HasSubstr("line 2")) << bad;
  }
}

TEST(ApiAllowlistTest, TheShippedListHoldsExactlyTheGalaxiesPagesLinks) {
  std::ifstream page(std::string(ORBELUNE_SOURCE_DIR) + "/src/galaxies_page.cpp");
  std::stringstream source;
  source << page.rdbuf();
  std::string text = source.str();
  std::set<std::string> links;
  // Takes the quoted argument of each .Link("...") call from the page's source text; a link passed
  // as a constant or built from parts would not be found.
  std::regex link(R"re(\.Link\("([^"]+)"\))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
       ++it) {
    links.insert((*it)[1]);
  }
  // Stops the test here if the source could not be read or the pattern no longer fits it.
  ASSERT_EQ(links.size(), 6u);

  auto shipped = api::read_allowlist(std::string(ORBELUNE_SOURCE_DIR) + "/api/allowlist.txt");
  ASSERT_TRUE(shipped) << shipped.error();
  // Compared as sets, so neither the order of the list nor a repeated line matters.
  EXPECT_EQ(std::set<std::string>(shipped->begin(), shipped->end()), links);
}

TEST(ApiProbeTest, IsOnlineForAnyAnswerBelow500AndFollowsNoRedirect) {
  // The target of the redirect below. It only has to show whether anyone tried to connect.
  SilentListener elsewhere;
  struct Case {
    std::string answer;
    bool online;
    unsigned status;
  };
  // 499 and 500 sit on either side of the limit. A 301 counts as an answer in itself, and a
  // greeting that isn't HTTP gives no status, hence 0.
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
    // One connection for each probe: an answer that counts as offline is not tried again.
    EXPECT_EQ(site.connections(), 1);
    EXPECT_THAT(site.requests(), testing::StartsWith("GET /status?from=orbelune HTTP/1.1\r\n"));
    EXPECT_THAT(site.requests(), HasSubstr("Host: 127.0.0.1:"));
  }
  // Checked after all the cases, so it also covers the 301 whose Location pointed here.
  EXPECT_FALSE(elsewhere.connection_waiting());
}

TEST(ApiProbeTest, IsOfflineWhenNothingAnswersInTime) {
  // Nobody listens on this port, so the probe fails at the connect step and the detail says so.
  auto refused = api::probe("http://127.0.0.1:" + std::to_string(closed_port()) + "/", quick);
  EXPECT_FALSE(refused.online);
  EXPECT_THAT(refused.detail, HasSubstr("connect"));

  TestSite mute("");
  // The site takes the connection but the probe gets no answer, so it runs into its time limit,
  // set shorter here because the test has to wait it out.
  auto silent = api::probe(mute.address(), {std::chrono::milliseconds(300), ""});
  EXPECT_FALSE(silent.online);
  EXPECT_EQ(silent.status, 0u);
  EXPECT_EQ(mute.connections(), 1);
}

TEST(ApiProbeTest, TrustsHttpsOnlyWithAVerifiedCertificateForTheHost) {
  test_support::TempFolder folder{"orbelune-api-test"};
  // Two separate authorities, each with a certificate for one name: the loopback address the sites
  // are reached at, and a host that none of them is.
  TestCertificates for_loopback("IP:127.0.0.1");
  TestCertificates for_another_host("DNS:other.example");
  test_support::write_file(folder / "loopback-ca.pem", for_loopback.authority_pem);
  test_support::write_file(folder / "other-ca.pem", for_another_host.authority_pem);
  api::ProbeOptions trusting = quick;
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
    auto result = api::probe(site.address(), quick);
    EXPECT_FALSE(result.online);
    EXPECT_THAT(result.detail, HasSubstr("tls handshake"));
    // The handshake failed before the request was sent, so the site saw none of it.
    EXPECT_EQ(site.requests(), "");
  }
  {
    // A trusted authority, but the certificate names another host.
    TestSite site(answer_with("200 OK"), &for_another_host);
    api::ProbeOptions other = quick;
    other.extra_ca_file = (folder / "other-ca.pem").string();
    auto result = api::probe(site.address(), other);
    EXPECT_FALSE(result.online);
    EXPECT_THAT(result.detail, HasSubstr("tls handshake"));
    EXPECT_EQ(site.requests(), "");
  }
}

TEST(ApiOnlineCheckerTest, NeverContactsAnAddressOffTheList) {
  SilentListener unlisted;
  TestSite listed(answer_with("200 OK"));
  api::OnlineChecker checker({listed.address()}, quick);
  EXPECT_FALSE(checker.online(unlisted.address()));
  // Spelled otherwise, an address is another address.
  EXPECT_FALSE(checker.online(listed.address() + "?"));
  EXPECT_FALSE(checker.online("HTTP" + listed.address().substr(4)));
  EXPECT_FALSE(unlisted.connection_waiting());
  EXPECT_EQ(listed.connections(), 0);
  // The listed site does answer, so the refusals above came from the list and not from a dead
  // site.
  EXPECT_TRUE(checker.online(listed.address()));
}

TEST(ApiOnlineCheckerTest, RemembersAnAnswerForAWhile) {
  TestSite up(answer_with("204 No Content"));
  SilentListener never;
  std::string down = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  api::OnlineChecker remembering({up.address(), down}, quick, std::chrono::minutes(1));
  EXPECT_TRUE(remembering.online(up.address()));
  EXPECT_TRUE(remembering.online(up.address()));
  // Two questions but one connection: the second answer came from memory.
  EXPECT_EQ(up.connections(), 1);
  EXPECT_FALSE(remembering.online(down));
  EXPECT_FALSE(remembering.online(down));

  // With a lifetime of zero no answer is kept, so both questions reach the site.
  api::OnlineChecker forgetting({up.address()}, quick, std::chrono::milliseconds(0));
  EXPECT_TRUE(forgetting.online(up.address()));
  EXPECT_TRUE(forgetting.online(up.address()));
  // The site counts across both checkers: one connection from the first and two from this one.
  EXPECT_EQ(up.connections(), 3);
}

}  // namespace
