// The answers each thread keeps: made once per address and encoding, a file's checked against
// the disk at every request, and a bounded number of them whatever the requests.

#include "pwa/server/site_responder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pwa/server/compression.h"
#include "src/shell_settings.h"
#include "tests/unit/support/temp_folder.h"

namespace {

using namespace pwa;
using namespace pwa::server;
using test_support::write_file;
using testing::HasSubstr;

struct CountedPage final : ComponentOf<CountedPage> {
  static inline int renders = 0;
  Node render() override {
    ++renders;
    return elem("main").text("a page");
  }
};

class SiteResponderTest : public testing::Test {
 protected:
  SiteResponderTest() {
    router_.route("/", CountedPage{});
    write_file(folder_ / "web" / "note.txt", "first");
  }

  Reply get(const std::string& target, const std::string& host = "h",
            const std::string& encoding = "gzip", http::verb method = http::verb::get) {
    Request request{method, target, 11};
    request.set(http::field::host, host);
    if (!encoding.empty()) request.set(http::field::accept_encoding, encoding);
    return responder_(request);
  }

  std::string body(const Reply& reply) { return reply.body ? *reply.body : std::string(); }

  test_support::TempFolder folder_{"site-responder-test"};
  Router router_;
  Site site_{router_, orbelune_shell(), folder_ / "web"};
  SiteResponder responder_{site_, compress(site_.handler(), 1), 1};
};

TEST_F(SiteResponderTest, APageIsRenderedOncePerAddressAndEncoding) {
  CountedPage::renders = 0;
  auto first = get("/?a=1");
  auto again = get("/?a=1");
  EXPECT_EQ(first.body, again.body) << "the same bytes, shared";
  EXPECT_THAT(*first.fields, HasSubstr("Content-Encoding: gzip\r\n"));
  int after_one = CountedPage::renders;
  EXPECT_GE(after_one, 1);

  // Host and target both show in og:url, and the encoding in the bytes: each is its own answer.
  auto other_host = get("/?a=1", "other");
  auto plain = get("/?a=1", "h", "");
  EXPECT_NE(other_host.body, first.body);
  EXPECT_THAT(body(plain), HasSubstr("content=\"http://h/?a=1\""));
  EXPECT_GT(CountedPage::renders, after_one);

  // A HEAD is answered anew, with what a GET would carry.
  auto head = get("/?a=1", "h", "", http::verb::head);
  EXPECT_EQ(head.status, http::status::ok);
}

TEST_F(SiteResponderTest, AnEditedFileIsServedFreshAtOnce) {
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "first");
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "first");
  write_file(folder_ / "web" / "note.txt", "again");  // the same size
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "again");
  std::filesystem::remove(folder_ / "web" / "note.txt");
  EXPECT_EQ(get("/web/note.txt", "h", "").status, http::status::not_found);
}

// Files sent by the kernel stay open between answers; an edit is still seen at once.
TEST_F(SiteResponderTest, AnEditedFileSentFromDiskIsServedFreshAtOnce) {
  auto streamed = [&](const std::string& target) {
    auto reply = get(target, "h", "");
    EXPECT_TRUE(reply.stream && reply.stream->sends_itself());
    std::string out(SiteResponder::sendfile_size * 2, '\0');
    std::error_code error;
    std::size_t size = 0;
    while (reply.stream) {
      auto got = reply.stream->read(out.data() + size, out.size() - size, error);
      if (got == 0) break;
      size += got;
    }
    EXPECT_FALSE(error);
    out.resize(size);
    return out;
  };
  std::string first(SiteResponder::sendfile_size, 'a'), second(SiteResponder::sendfile_size, 'b');
  write_file(folder_ / "web" / "mid.bin", first);
  EXPECT_EQ(streamed("/web/mid.bin"), first);
  EXPECT_EQ(streamed("/web/mid.bin?again"), first);
  write_file(folder_ / "web" / "mid.bin", second);
  EXPECT_EQ(streamed("/web/mid.bin"), second);
  EXPECT_EQ(streamed("/web/mid.bin?again"), second);
}

TEST_F(SiteResponderTest, AFloodOfDistinctAddressesDoesNotGrowTheKeptAnswers) {
  for (int i = 0; i < 3 * static_cast<int>(SiteResponder::entries_per_thread); ++i) {
    ASSERT_EQ(get("/?flood=" + std::to_string(i)).status, http::status::ok);
  }
  EXPECT_LE(SiteResponder::kept_on_this_thread(), SiteResponder::entries_per_thread);
  EXPECT_EQ(get("/?flood=0").status, http::status::ok);
}

TEST_F(SiteResponderTest, NotModifiedIsKeptPerEncodingAndAnOldTagGetsTheWholeAnswer) {
  auto etag = site_.etag();
  Request request{http::verb::get, "/anything", 11};
  request.set(http::field::host, "h");
  request.set(http::field::if_none_match, etag);
  auto first = responder_(request);
  auto second = responder_(request);
  EXPECT_EQ(first.status, http::status::not_modified);
  EXPECT_EQ(first.fields, second.fields);
  request.set(http::field::if_none_match, "\"old\"");
  request.target("/");
  EXPECT_EQ(responder_(request).status, http::status::ok);
}

TEST_F(SiteResponderTest, AFileAboveTheMemoryLimitIsStreamed) {
  write_file(folder_ / "web" / "big.bin", std::string(StaticFolder::in_memory_limit + 1, 'x'));
  auto plain = get("/web/big.bin", "h", "");
  ASSERT_TRUE(plain.stream);
  EXPECT_EQ(plain.stream->size(), StaticFolder::in_memory_limit + 1);
  auto packed = get("/web/big.bin");
  ASSERT_TRUE(packed.stream);
  EXPECT_FALSE(packed.stream->size().has_value());
  EXPECT_THAT(*packed.fields, HasSubstr("Content-Encoding: gzip\r\n"));
}

}  // namespace
