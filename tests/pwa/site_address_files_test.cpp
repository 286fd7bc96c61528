// robots.txt and sitemap.xml name the address they were asked at, as the request names it.

#include "pwa/server/files/site_address_files.h"

#include <gtest/gtest.h>

namespace {

using namespace pwa::server;

// A target that starts with a path takes its origin from the Host field with http in front. A
// target that is a full address brings its own, and Host doesn't count.
TEST(SiteAddressFiles, TheOriginIsTheOneTheRequestNames) {
  struct Case {
    std::string target;
    std::string host;
    std::string origin;
  };
  const Case cases[] = {
      {"/robots.txt", "127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"/sitemap.xml?x=1", "orbelune.example", "http://orbelune.example"},
      {"https://orbelune.example:8443/robots.txt", "ignored", "https://orbelune.example:8443"},
      {"HTTP://Orbelune.example?x", "ignored", "HTTP://Orbelune.example"},
  };
  for (const auto& c : cases) {
    Request request{http::verb::get, c.target, 11};
    request.set(http::field::host, c.host);
    EXPECT_EQ(request_origin(request), c.origin) << c.target;
  }
}

TEST(SiteAddressFiles, EveryPlaceholderIsReplacedAndEscapedForXml) {
  EXPECT_EQ(with_site_address("/robots.txt", "Sitemap: {origin}/sitemap.xml\n{origin}",
                              "https://a.example"),
            "Sitemap: https://a.example/sitemap.xml\nhttps://a.example");
  // Without its closing brace the text is no placeholder and stays as it is.
  EXPECT_EQ(with_site_address("/robots.txt", "no address {origin", "https://a.example"),
            "no address {origin");
  EXPECT_EQ(with_site_address("/sitemap.xml", "<loc>{origin}/</loc>", "http://a<b>&\"c"),
            "<loc>http://a&lt;b&gt;&amp;&#34;c/</loc>");
  // The whole path has to match, so a robots.txt under /web/ doesn't count.
  EXPECT_TRUE(names_site_address("/robots.txt"));
  EXPECT_TRUE(names_site_address("/sitemap.xml"));
  EXPECT_FALSE(names_site_address("/ads.txt"));
  EXPECT_FALSE(names_site_address("/web/robots.txt"));
}

}  // namespace
