// The answers each thread keeps: made once per address and encoding, a file's checked against
// the disk once its last check is older than the revalidation time, and a bounded number of
// them whatever the requests.

#include "pwa/server/answer_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pwa/server/encoding/compression.h"
#include "pwa/server/site.h"
#include "tests/support/decompressed.h"
#include "tests/support/temp_folder.h"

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

// The cache keeps whatever answers it is given: a shell of the least an app names will do.
Shell cache_test_shell() {
  Shell shell;
  shell.name = "Cache test";
  shell.title = "Cache test";
  return shell;
}

class AnswerCacheTest : public testing::Test {
 protected:
  AnswerCacheTest() {
    router_.route("/", CountedPage{});
    write_file(folder_ / "web" / "note.txt", "first");
  }

  Answer get(const std::string& target, const std::string& host = "h",
             const std::string& encoding = "gzip", http::verb method = http::verb::get) {
    Request request{method, target, 11};
    request.set(http::field::host, host);
    if (!encoding.empty()) request.set(http::field::accept_encoding, encoding);
    return cache_(request, "127.0.0.1");
  }

  std::string body(const Answer& answer) { return to_response(answer).body(); }
  // Long enough that the next request finds every kept answer due for its check.
  static void past_revalidation() { std::this_thread::sleep_for(2 * revalidation); }

  static constexpr std::chrono::milliseconds revalidation{10};

  test_support::TempFolder folder_{"site-responder-test"};
  Router router_;
  Site site_{router_, cache_test_shell(), folder_ / "web"};
  AnswerCache cache_{compress(site_.handler(), 1), revalidation};
};

TEST_F(AnswerCacheTest, APageIsRenderedOncePerAddressAndEncoding) {
  CountedPage::renders = 0;
  auto first = get("/?a=1");
  auto again = get("/?a=1");
  EXPECT_EQ(first.bytes(), again.bytes()) << "the same bytes, shared";
  EXPECT_THAT(*first.fields, HasSubstr("Content-Encoding: gzip\r\n"));
  int after_one = CountedPage::renders;
  EXPECT_GE(after_one, 1);

  // Host and target both show in og:url, and the encoding in the bytes: each is its own answer.
  auto other_host = get("/?a=1", "other");
  auto plain = get("/?a=1", "h", "");
  EXPECT_NE(other_host.bytes(), first.bytes());
  EXPECT_THAT(body(plain), HasSubstr("content=\"http://h/?a=1\""));
  EXPECT_GT(CountedPage::renders, after_one);

  // A HEAD gets what a GET would carry (the connection leaves the body out), from its entry.
  int before_head = CountedPage::renders;
  auto head = get("/?a=1", "h", "gzip", http::verb::head);
  EXPECT_EQ(head.bytes(), first.bytes());
  EXPECT_EQ(CountedPage::renders, before_head);
}

TEST_F(AnswerCacheTest, AnEditedFileIsServedFreshOnceItsCheckIsDue) {
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "first");
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "first");
  write_file(folder_ / "web" / "note.txt", "again");  // the same size
  past_revalidation();
  EXPECT_EQ(body(get("/web/note.txt", "h", "")), "again");
  std::filesystem::remove(folder_ / "web" / "note.txt");
  past_revalidation();
  EXPECT_EQ(get("/web/note.txt", "h", "").status, http::status::not_found);
}

// Between checks a kept answer is sent without a look at the disk: that is what spares a stat
// per request.
TEST_F(AnswerCacheTest, AKeptFileAnswerIsNotCheckedBeforeItsTime) {
  AnswerCache patient{compress(site_.handler(), 1), std::chrono::hours(1)};
  auto ask = [&] {
    Request request{http::verb::get, "/web/note.txt", 11};
    request.set(http::field::host, "h");
    return body(patient(request, "127.0.0.1"));
  };
  EXPECT_EQ(ask(), "first");
  write_file(folder_ / "web" / "note.txt", "again");
  EXPECT_EQ(ask(), "first");
}

// Files sent by the kernel stay open between answers; an edit is still seen.
TEST_F(AnswerCacheTest, AnEditedFileSentFromDiskIsServedFresh) {
  auto streamed = [&](const std::string& target) {
    auto answer = get(target, "h", "");
    EXPECT_TRUE(answer.file());
    return body(answer);
  };
  constexpr std::size_t sent_from_disk = kept_as_file_size;
  std::string first(sent_from_disk, 'a'), second(sent_from_disk, 'b');
  write_file(folder_ / "web" / "mid.bin", first);
  EXPECT_EQ(streamed("/web/mid.bin"), first);
  EXPECT_EQ(streamed("/web/mid.bin?again"), first);
  write_file(folder_ / "web" / "mid.bin", second);
  past_revalidation();
  EXPECT_EQ(streamed("/web/mid.bin"), second);
  EXPECT_EQ(streamed("/web/mid.bin?again"), second);
}

// Every encoding and every revalidation of a file edited while serving shows the edit: the
// version confirms only a file as it was when the version was made.
TEST_F(AnswerCacheTest,
       AFileChangedWhileServingIsNeverAnsweredByItsOldFormsOrConfirmedByItsOldTag) {
  auto version = site_.etag();
  auto ask = [&](const std::string& encoding, const std::string& tag = "") {
    Request request{http::verb::get, "/web/note.txt", 11};
    request.set(http::field::host, "h");
    if (!encoding.empty()) request.set(http::field::accept_encoding, encoding);
    if (!tag.empty()) request.set(http::field::if_none_match, tag);
    return cache_(request, "127.0.0.1");
  };
  auto decoded = [&](const Answer& answer) -> std::string {
    auto bytes = body(answer);
    auto coding = answer.field("Content-Encoding");
    if (coding == "gzip") return test_support::inflate_bytes(bytes, 16 + 15).value_or("?");
    if (coding == "br") return test_support::brotli_decompressed(bytes).value_or("?");
    return bytes;
  };
  for (auto encoding : {"", "gzip", "br"}) EXPECT_EQ(decoded(ask(encoding)), "first") << encoding;
  EXPECT_EQ(ask("", version).status, http::status::not_modified);
  EXPECT_EQ(ask("", version).field("ETag"), version);

  write_file(folder_ / "web" / "note.txt", "the edit");
  past_revalidation();
  std::string edited_tag;
  for (auto encoding : {"", "gzip", "br"}) {
    SCOPED_TRACE(encoding);
    auto answer = ask(encoding);
    EXPECT_EQ(decoded(answer), "the edit");
    EXPECT_NE(answer.field("ETag"), version);
    edited_tag = answer.field("ETag");
    auto revalidated = ask(encoding, version);
    EXPECT_EQ(revalidated.status, http::status::ok);
    EXPECT_EQ(decoded(revalidated), "the edit");
    EXPECT_EQ(ask(encoding, edited_tag).status, http::status::not_modified);
  }

  std::filesystem::remove(folder_ / "web" / "note.txt");
  past_revalidation();
  for (const auto& tag : {std::string(), version, edited_tag}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(ask("gzip", tag).status, http::status::not_found);
  }
}

// A file put in the owner's folder over a packaged one answers from the next check on, though
// the packaged file never changed.
TEST_F(AnswerCacheTest, AFileLaidOverAKeptOneIsServedOnceItsCheckIsDue) {
  auto content = folder_ / "content";
  Site layered{router_, cache_test_shell(), folder_ / "web", content};
  AnswerCache cache{layered.handler(), revalidation};
  auto ask = [&] {
    Request request{http::verb::get, "/web/note.txt", 11};
    request.set(http::field::host, "h");
    return body(cache(request, "127.0.0.1"));
  };
  EXPECT_EQ(ask(), "first");
  EXPECT_EQ(ask(), "first");
  write_file(content / "note.txt", "the owner's");
  past_revalidation();
  EXPECT_EQ(ask(), "the owner's");
  std::filesystem::remove(content / "note.txt");
  past_revalidation();
  EXPECT_EQ(ask(), "first");
}

TEST_F(AnswerCacheTest, AFloodOfDistinctAddressesDoesNotGrowTheKeptAnswers) {
  for (int i = 0; i < 3 * static_cast<int>(AnswerCache::entries_per_thread); ++i) {
    ASSERT_EQ(get("/?flood=" + std::to_string(i)).status, http::status::ok);
  }
  EXPECT_LE(AnswerCache::kept_on_this_thread(), AnswerCache::entries_per_thread);
  EXPECT_EQ(get("/?flood=0").status, http::status::ok);
}

TEST_F(AnswerCacheTest, NotModifiedIsKeptPerEncodingAndAnOldTagGetsTheWholeAnswer) {
  auto etag = site_.etag();
  Request request{http::verb::get, "/anything", 11};
  request.set(http::field::host, "h");
  request.set(http::field::if_none_match, etag);
  auto first = cache_(request, "127.0.0.1");
  auto second = cache_(request, "127.0.0.1");
  EXPECT_EQ(first.status, http::status::not_modified);
  EXPECT_EQ(first.fields, second.fields);
  request.set(http::field::if_none_match, "\"old\"");
  request.target("/");
  EXPECT_EQ(cache_(request, "127.0.0.1").status, http::status::ok);
}

TEST_F(AnswerCacheTest, AFileAboveTheMemoryLimitIsSentFromDiskOrCompressedWhileSent) {
  write_file(folder_ / "web" / "big.bin", std::string(StaticFolder::in_memory_limit + 1, 'x'));
  auto plain = get("/web/big.bin", "h", "");
  ASSERT_TRUE(plain.file());
  EXPECT_EQ(plain.body_length(), StaticFolder::in_memory_limit + 1);
  auto packed = get("/web/big.bin");
  ASSERT_TRUE(packed.stream());
  EXPECT_FALSE(packed.body_length().has_value());
  EXPECT_THAT(*packed.fields, HasSubstr("Content-Encoding: gzip\r\n"));
}

// A file answered from disk holds its descriptor while it is kept; a thread keeps few.
TEST_F(AnswerCacheTest, KeepsFewOpenFiles) {
  for (std::size_t i = 0; i < 3 * AnswerCache::open_files_per_thread; ++i) {
    write_file(folder_ / "web" / ("big" + std::to_string(i)),
               std::string(kept_as_file_size + 1024, 'x'));
  }
  auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  auto before = open_descriptors();
  for (std::size_t i = 0; i < 3 * AnswerCache::open_files_per_thread; ++i) {
    ASSERT_TRUE(get("/web/big" + std::to_string(i), "h", "").file());
  }
  EXPECT_LE(open_descriptors() - before,
            static_cast<std::ptrdiff_t>(AnswerCache::open_files_per_thread));
}

}  // namespace
