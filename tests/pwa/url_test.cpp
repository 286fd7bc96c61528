// An address with its path replaced: what stays of the address, what goes, and how the path
// is written.

#include "pwa/base/url.h"

#include <gtest/gtest.h>

namespace {

TEST(WithPath, ReplacesThePathAndKeepsTheRestButTheFragment) {
  struct Case {
    const char* url;
    const char* path;
    const char* joined;
  };
  const Case cases[] = {
      {"http://h/p", "a", "http://h/a"},
      {"http://h/p", "/web/blocks/a.html", "http://h/web/blocks/a.html"},
      {"http://h", "a", "http://h/a"},
      {"http://h/p?x=1&y", "/a", "http://h/a?x=1&y"},
      {"http://h/p#frag", "/a", "http://h/a"},
      {"http://h/p?x#frag", "/a", "http://h/a?x"},
      // A "?" after the "#" belongs to the fragment.
      {"http://h/p#frag?x", "a", "http://h/a"},
      {"http://h/p?#", "/a", "http://h/a?"},
      {"https://user:pw@h.example:8443/deep/page?q", "a", "https://user:pw@h.example:8443/a?q"},
      {"http://[::1]:8000/p", "/a", "http://[::1]:8000/a"},
      // The path never names another host.
      {"http://h/p", "//other.example/a", "http://h//other.example/a"},
      {"http://h/p", "http://other.example/a", "http://h/http://other.example/a"},
      // Characters a path can't hold are escaped; escapes stay; a lone "%" is escaped.
      {"http://h/", "/a b/c?d#e", "http://h/a%20b/c%3Fd%23e"},
      {"http://h/", "/caf\xc3\xa9\"<>`{}\\", "http://h/caf%C3%A9%22%3C%3E%60%7B%7D%5C"},
      {"http://h/", "/a%20b/100%/%zz", "http://h/a%20b/100%25/%25zz"},
      {"http://h/", "/a:b@c!$&'()*+,;=~", "http://h/a:b@c!$&'()*+,;=~"},
      // Dot segments are resolved, as the browser does, and never climb above the root.
      {"http://h/", "/a/./b/../c", "http://h/a/c"},
      {"http://h/", "/a/b/..", "http://h/a/"},
      {"http://h/", "../../etc/passwd", "http://h/etc/passwd"},
      {"http://h/", "/a/%2E%2e/b", "http://h/b"},
      {"http://h/", "", "http://h/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " + " + c.path);
    auto joined = pwa::with_path(c.url, c.path);
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(*joined, c.joined);
  }
}

TEST(WithPath, FailsForAnAddressWithoutSchemeOrHost) {
  for (const char* url : {"", "/p", "h/p", "://h/p", "1http://h/p", "http://h/p q"}) {
    SCOPED_TRACE(url);
    auto joined = pwa::with_path(url, "a");
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error(), "parse \"" + std::string(url) + "\": missing protocol scheme");
  }
  for (const char* url : {"file:///p", "mailto:someone@h.example", "http:///p"}) {
    SCOPED_TRACE(url);
    auto joined = pwa::with_path(url, "a");
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error(), "parse \"" + std::string(url) + "\": missing host");
  }
}

}  // namespace
