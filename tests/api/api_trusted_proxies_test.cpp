// Which client a request comes from when trusted proxies forward it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/trusted_proxies.h"
#include "tests/api/api_test_support.h"

namespace {

using namespace api_test;

// Gives the address that the parsed proxy list picks for a request from `peer`. A list that does
// not parse comes back as "bad list: ..." text, which equals no expected address, so the case
// fails with the parser's reason in its output.
std::string client_of(const char* trusted, const std::string& peer,
                      const std::vector<std::string>& forwarded) {
  auto proxies = api::TrustedProxies::parse(trusted);
  if (!proxies) return "bad list: " + proxies.error();
  Request request = make_request(http::verb::post, "/comment");
  // insert adds another field of the same name where set would replace it, so a case with two
  // strings sends two X-Forwarded-For fields.
  for (const auto& value : forwarded) request.insert("X-Forwarded-For", value);
  return proxies->client(request, peer);
}

TEST(ApiTrustedProxiesTest, BelievesOnlyTrustedPeersAndOnlyUpToTheFirstUntrustedHop) {
  struct Case {
    const char* what;
    const char* trusted;
    std::string peer;
    std::vector<std::string> forwarded;
    std::string client;
  };
  const Case cases[] = {
      {"nothing trusted", "", "127.0.0.1", {"203.0.113.5"}, "127.0.0.1"},
      {"an untrusted peer", "127.0.0.1", "198.51.100.7", {"203.0.113.5"}, "198.51.100.7"},
      {"a trusted peer", "127.0.0.1", "127.0.0.1", {"203.0.113.5"}, "203.0.113.5"},
      {"a trusted peer forwarding nobody", "127.0.0.1", "127.0.0.1", {}, "127.0.0.1"},
      {"a client's own claim to the left",
       "127.0.0.1",
       "127.0.0.1",
       {"10.9.9.9, 203.0.113.5"},
       "203.0.113.5"},
      {"a chain of trusted hops",
       "127.0.0.1, 10.0.0.0/8",
       "127.0.0.1",
       {"203.0.113.5, 10.1.2.3,10.4.5.6"},
       "203.0.113.5"},
      {"fields joined in order",
       "127.0.0.1, 10.0.0.0/8",
       "127.0.0.1",
       {"198.51.100.1, 203.0.113.5", "10.1.2.3"},
       "203.0.113.5"},
      {"every hop trusted",
       "127.0.0.1, 10.0.0.0/8",
       "127.0.0.1",
       {"10.1.1.1, 10.2.2.2"},
       "10.1.1.1"},
      {"a hop that is no address", "127.0.0.1", "127.0.0.1", {"203.0.113.5, unknown"}, "127.0.0.1"},
      {"IPv6 networks", "::1, fd00::/8", "::1", {"2001:db8::7, fd12::1"}, "2001:db8::7"},
      {"IPv4 written as IPv6", "127.0.0.1", "127.0.0.1", {"::ffff:203.0.113.5"}, "203.0.113.5"},
      {"a network's edge", "192.168.0.0/24", "192.168.0.255", {"192.168.1.0"}, "192.168.1.0"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case by its
    // name.
    EXPECT_EQ(client_of(c.trusted, c.peer, c.forwarded), c.client) << c.what;
  }
}

}  // namespace
