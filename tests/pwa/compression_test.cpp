// The compression layer: which encoding a request gets, the compressed body, the headers
// around it, and the memo for constant answers, whose smallest forms are made in the
// background while a fast form answers.

#include "pwa/server/encoding/compression.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pwa/server/encoding/brotli.h"
#include "pwa/server/files/static_folder.h"
#include "tests/support/decompressed.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pwa::server;
using test_support::brotli_decompressed;
using test_support::inflate_bytes;

constexpr int gzip_window = 16 + 15;
constexpr int zlib_window = 15;
constexpr int raw_window = -15;

std::string deflate_bytes(const std::string& data, int level, int window_bits) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Text that compresses differently at different levels, as real pages do.
std::string sample_text() {
  std::string text;
  unsigned seed = 7;
  const char* words[] = {"orbelune ", "galaxy ",  "undertale ", "music ", "blog ",
                         "<div> ",    "</div>\n", "1990 ",      "pixel ", "star "};
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245 + 12345;
    text += words[(seed >> 16) % 10];
  }
  return text;
}

Request get(std::optional<std::string> accept_encoding) {
  Request request{http::verb::get, "/", 11};
  if (accept_encoding) request.set(http::field::accept_encoding, *accept_encoding);
  return request;
}

// A site that answers `body` and remembers the last request it saw.
struct FakeSite {
  std::string body = sample_text();
  std::string content_type = "text/plain; charset=utf-8";
  std::string cache_key;
  http::status status = http::status::ok;
  std::vector<Request> seen;

  Handler handler() {
    return [this](const Request& request, const std::string&) {
      seen.push_back(request);
      Answer answer(status);
      if (!content_type.empty()) answer.add_field("Content-Type", content_type);
      if (body.empty()) answer.length = 0;
      if (!body.empty()) answer.set_body(std::make_shared<const std::string>(body));
      answer.constant_key = cache_key;
      return answer;
    };
  }
};

Response ask(const Handler& handler, const Request& request) {
  return to_response(handler(request, "127.0.0.1"));
}

Answer with_body(std::string body) {
  Answer answer;
  answer.set_body(std::make_shared<const std::string>(std::move(body)));
  return answer;
}

// Brotli wherever "br" stands exactly, else the first exact gzip or deflate; a token with
// parameters (a quality value) matches nothing, so "br;q=0" never gets brotli.
TEST(SelectEncoding, PrefersBrotliThenTakesTheFirstExactTokenInTheClientsOrder) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"gzip", "gzip"},
      {"deflate, gzip", "deflate"},
      {" gzip , deflate", "gzip"},
      {"br", "br"},
      {"br, deflate", "br"},
      {"gzip, deflate, br", "br"},
      {"gzip, deflate, br, zstd", "br"},
      {"deflate,\tbr\t", "br"},
      {"br;q=1.0, deflate", "deflate"},
      {"br;q=0, gzip", "gzip"},
      {"gzip;q=0.5, br;q=1", ""},
      {"BR, gzip", "gzip"},
      {"x-br, brotli", ""},
      {"gzip;q=1.0", ""},
      {"gzip; q=0, deflate", "deflate"},
      {"GZIP", ""},
      {"x-gzip", ""},
      {"*", ""},
      {"identity", ""},
      {",,", ""},
      {"", ""},
  };
  for (const auto& [header, encoding] : cases) {
    EXPECT_EQ(select_encoding(header), encoding) << header;
  }
}

TEST(Compress, EncodesTheBodyAsTheRequestAllows) {
  struct Case {
    std::optional<std::string> accept_encoding;
    std::string encoding;  // "" for an uncompressed answer
  };
  std::vector<Case> cases = {
      {"deflate, gzip", "deflate"},
      {"gzip", "gzip"},
      {"gzip;q=1.0", ""},
      {"", ""},
      {std::nullopt, ""},
      {" gzip , deflate", "gzip"},
      {"GZIP", ""},
      {"br, deflate", "br"},
      {"gzip, deflate, br", "br"},
      {"br;q=0, gzip", "gzip"},
  };
  FakeSite site;
  auto handler = compress(site.handler(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept_encoding.value_or("(absent)"));
    auto response = ask(handler, get(c.accept_encoding));
    EXPECT_EQ(response[http::field::vary], "Accept-Encoding");
    EXPECT_EQ(response[http::field::content_encoding], c.encoding);
    const std::string& body = response.body();
    if (c.encoding == "gzip") {
      ASSERT_GE(body.size(), 2u);
      EXPECT_EQ(body.substr(0, 2), "\x1F\x8B");
      EXPECT_EQ(inflate_bytes(body, gzip_window), site.body);
    } else if (c.encoding == "br") {
      EXPECT_EQ(brotli_decompressed(body), site.body);
    } else if (c.encoding == "deflate") {
      EXPECT_EQ(inflate_bytes(body, raw_window), site.body);
      EXPECT_EQ(inflate_bytes(body, zlib_window), std::nullopt) << "a zlib stream, not raw DEFLATE";
    } else {
      EXPECT_EQ(body, site.body);
    }
  }
}

TEST(Compress, JoinsRepeatedAcceptEncodingFields) {
  FakeSite site;
  auto request = get("br;q=1");
  request.insert(http::field::accept_encoding, "gzip");
  EXPECT_EQ(ask(compress(site.handler(), 1), request)[http::field::content_encoding], "gzip");
  request.insert(http::field::accept_encoding, "br");
  EXPECT_EQ(ask(compress(site.handler(), 1), request)[http::field::content_encoding], "br");
}

TEST(Compress, HidesAcceptEncodingFromTheSiteAndDropsItsContentLength) {
  FakeSite site;
  auto response = ask(compress(site.handler(), 1), get("gzip"));
  ASSERT_EQ(site.seen.size(), 1u);
  EXPECT_EQ(site.seen[0].count(http::field::accept_encoding), 0u);
  EXPECT_EQ(response.count(http::field::content_length), 0u);
  EXPECT_EQ(response[http::field::content_type], "text/plain; charset=utf-8");
}

TEST(Compress, PassesUpgradeRequestsThroughUnchanged) {
  FakeSite site;
  auto request = get("gzip");
  request.set(http::field::upgrade, "websocket");
  auto response = ask(compress(site.handler(), 1), request);
  ASSERT_EQ(site.seen.size(), 1u);
  EXPECT_EQ(site.seen[0][http::field::accept_encoding], "gzip");
  EXPECT_EQ(response.count(http::field::content_encoding), 0u);
  EXPECT_EQ(response.body(), site.body);
  EXPECT_EQ(response[http::field::vary], "Accept-Encoding");
}

TEST(Compress, SniffsTheContentTypeOnlyWhenTheSiteNamedNone) {
  FakeSite site;
  auto handler = compress(site.handler(), 1);
  site.body = "<!DOCTYPE html><html><body>hi</body></html>";
  site.content_type = "";
  EXPECT_EQ(ask(handler, get("gzip"))[http::field::content_type], "text/html; charset=utf-8");
  site.content_type = "text/css";
  EXPECT_EQ(ask(handler, get("gzip"))[http::field::content_type], "text/css");
}

TEST(Compress, CompressesPerRequestAtTheGivenLevel) {
  FakeSite site;
  auto fast = deflate_bytes(site.body, 1, raw_window);
  ASSERT_NE(fast, deflate_bytes(site.body, 9, raw_window)) << "the sample can't tell levels apart";
  EXPECT_EQ(ask(compress(site.handler(), 1), get("deflate")).body(), fast);
  EXPECT_EQ(ask(compress(site.handler(), 1), get("gzip")).body(),
            deflate_bytes(site.body, 1, gzip_window));
  EXPECT_THROW(compress(site.handler(), 10), std::invalid_argument);
}

// A kept answer is encoded once for all its visitors, so at the smallest each encoder makes;
// the same body made per request is encoded fast.
TEST(Compress, EncodesKeptAnswersAtTheHighestLevel) {
  FakeSite per_request;
  FakeSite kept;
  kept.cache_key = "shell:/app.css";
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto fast = compress(per_request.handler(), 1);
  auto once = compress(kept.handler(), 1, encoder);
  for (std::string encoding : {"gzip", "deflate", "br"}) once(get(encoding), "127.0.0.1");
  encoder->wait_idle();
  EXPECT_EQ(ask(once, get("gzip")).body(), deflate_bytes(kept.body, 9, gzip_window));
  EXPECT_EQ(ask(once, get("deflate")).body(), deflate_bytes(kept.body, 9, raw_window));

  auto small = ask(once, get("br")).body();
  auto quick = ask(fast, get("br")).body();
  EXPECT_EQ(small, brotli_compressed(kept.body, 11));
  EXPECT_EQ(brotli_decompressed(quick), kept.body);
  EXPECT_LT(small.size(), quick.size());
  EXPECT_LT(small.size(), deflate_bytes(kept.body, 9, gzip_window).size());
  EXPECT_FALSE(once(get("br"), "127.0.0.1").provisional);
}

// The highest levels take seconds on a large file, so no request waits for them: while the
// encoder works, every request is answered at once with the fast form, correct and marked
// provisional, and the many threads that miss the same key together have it made once.
TEST(Compress, AnswersAtOnceWhileTheKeptFormIsMadeOncePerKey) {
  auto encoder = std::make_shared<BackgroundEncoder>();
  std::promise<void> release;
  encoder->submit("another answer's", [gate = release.get_future().share()] { gate.wait(); });

  const std::string body = sample_text();
  auto site = [&](const Request&, const std::string&) {
    auto answer = text_answer(http::status::ok, body, "text/css");
    answer.constant_key = "shell:/app.css";
    return answer;
  };
  auto handler = compress(site, 1, encoder);
  auto decoded = [](const Answer& answer, const std::string& encoding) {
    auto sent = to_response(answer).body();
    return encoding == "br" ? brotli_decompressed(sent) : inflate_bytes(sent, gzip_window);
  };

  std::mutex mutex;
  std::vector<std::string> wrong;
  std::vector<std::thread> visitors;
  for (int i = 0; i < 8; ++i) {
    visitors.emplace_back([&, encoding = std::string(i % 2 ? "br" : "gzip")] {
      for (int n = 0; n < 20; ++n) {
        auto answer = handler(get(encoding), "127.0.0.1");
        bool right = answer.provisional && answer.field("Content-Encoding") == encoding &&
                     decoded(answer, encoding) == body;
        std::lock_guard lock(mutex);
        if (!right) wrong.push_back(encoding);
      }
    });
  }
  for (auto& visitor : visitors) visitor.join();
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " answers while the encoder was busy";
  auto waiting = handler(get("br"), "127.0.0.1");
  EXPECT_EQ(to_response(waiting).body(), brotli_compressed(body, per_request_brotli_quality));

  release.set_value();
  encoder->wait_idle();
  EXPECT_EQ(encoder->finished(), 3u) << "one job for each of br and gzip, and the one before";
  for (std::string encoding : {"br", "gzip"}) {
    auto kept = handler(get(encoding), "127.0.0.1");
    EXPECT_FALSE(kept.provisional) << encoding;
    EXPECT_EQ(decoded(kept, encoding), body) << encoding;
  }
  EXPECT_EQ(handler(get("br"), "127.0.0.1").body(), brotli_compressed(body, 11));
}

// A changed file has a new key, so its forms are made anew, from the new bytes; the old
// file's kept forms are released then, not when the cache runs out of room.
TEST(Compress, MakesTheFormsOfAChangedFileAgain) {
  test_support::TempFolder folder{"orbelune-compression-test"};
  StaticFolder files(folder.path());
  auto site = [&](const Request&, const std::string&) {
    auto file = files.read("style.css");
    Answer answer;
    answer.fields = std::make_shared<const std::string>("Content-Type: text/css\r\n");
    answer.set_body(file->file);
    answer.constant_key = file->cache_key;
    answer.source = file->path;
    answer.source_identity = file->identity;
    return answer;
  };
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto handler = compress(site, 1, encoder);
  std::string content = sample_text();
  for (int version = 0; version < 3; ++version) {
    SCOPED_TRACE(version);
    content += "/* version " + std::to_string(version) + " */";
    test_support::write_file(folder / "style.css", content);
    auto first = handler(get("br"), "127.0.0.1");
    EXPECT_EQ(brotli_decompressed(to_response(first).body()), content);
    encoder->wait_idle();
    auto kept = handler(get("br"), "127.0.0.1");
    EXPECT_FALSE(kept.provisional);
    EXPECT_EQ(to_response(kept).body(), brotli_compressed(content, 11));
  }
  EXPECT_EQ(encoder->finished(), 3u);
}

TEST(CompressedCache, KeepsOneVersionOfAFilePerEncoding) {
  CompressedCache cache;
  auto from_file = [](std::string body, const char* path) {
    auto answer = with_body(std::move(body));
    answer.source = path;
    return answer;
  };
  cache.store("file:a:1", "br", from_file("old br", "/web/a.css"));
  cache.store("file:a:1", "gzip", from_file("old gzip", "/web/a.css"));
  cache.store("file:b:1", "br", from_file("other", "/web/b.css"));
  cache.store("file:a:2", "br", from_file("new br", "/web/a.css"));
  EXPECT_EQ(cache.find("file:a:1", "br"), std::nullopt) << "the old version is released";
  EXPECT_EQ(cache.find("file:a:1", "gzip")->body(), "old gzip") << "until its encoding is made";
  EXPECT_EQ(cache.find("file:a:2", "br")->body(), "new br");
  EXPECT_EQ(cache.find("file:b:1", "br")->body(), "other");
  EXPECT_EQ(cache.size(), std::string("old gzip"
                                      "other"
                                      "new br")
                              .size());

  // A late kept form of the old version does not come back, nor push the new one out.
  EXPECT_FALSE(cache.replace("file:a:1", "br", from_file("late", "/web/a.css")));
  EXPECT_FALSE(cache.store_new("file:a:2", "br", from_file("again", "/web/a.css")));
  EXPECT_TRUE(cache.replace("file:a:2", "br", from_file("kept br", "/web/a.css")));
  EXPECT_EQ(cache.find("file:a:2", "br")->body(), "kept br");
  EXPECT_EQ(cache.size(), std::string("old gzip"
                                      "other"
                                      "kept br")
                              .size());
}

TEST(Compress, KeepsNotModifiedAnswersEmpty) {
  FakeSite site;
  auto handler = compress(site.handler(), 1);
  site.status = http::status::not_modified;
  site.body = "";
  site.content_type = "";
  auto response = ask(handler, get("deflate"));
  EXPECT_EQ(response.body(), "");
  EXPECT_EQ(response[http::field::content_encoding], "deflate");
  EXPECT_EQ(response.count(http::field::content_type), 0u);
}

TEST(Compress, EncodesConstantAnswersOnce) {
  FakeSite site;
  site.cache_key = "shell:/app.css";
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto handler = compress(site.handler(), 1, encoder);
  EXPECT_EQ(inflate_bytes(ask(handler, get("gzip")).body(), gzip_window), site.body);
  encoder->wait_idle();
  auto first = ask(handler, get("gzip"));
  EXPECT_EQ(inflate_bytes(first.body(), gzip_window), site.body);

  // Same key, new body: the memo answers, which shows nothing was compressed again.
  std::string original = site.body;
  site.body = "changed";
  auto second = ask(handler, get("gzip"));
  EXPECT_EQ(second.body(), first.body());

  // Each encoding has its own entry.
  EXPECT_EQ(inflate_bytes(ask(handler, get("deflate")).body(), raw_window), "changed");
  EXPECT_EQ(ask(handler, get(std::nullopt)).body(), "changed");
}

// A body the site gives already encoded, as a compressed copy kept beside a file would be, is
// sent as it is; a file's body is encoded whole when small and while it is sent when large.
TEST(Compress, EncodesEveryKindOfBodyOnce) {
  test_support::TempFolder folder{"orbelune-compression-test"};
  auto small = sample_text();
  std::string large;
  while (large.size() <= whole_compression_limit) large += sample_text();
  test_support::write_file(folder / "small.txt", small);
  test_support::write_file(folder / "large.txt", large);

  std::string file_name;
  bool encoded_already = false;
  auto site = [&](const Request&, const std::string&) {
    Answer answer;
    answer.fields = std::make_shared<const std::string>("Content-Type: text/plain\r\n");
    if (encoded_already) {
      answer.add_field("Content-Encoding", "gzip");
      answer.set_body(std::make_shared<const std::string>("kept bytes"));
      return answer;
    }
    answer.set_body(OpenFile::open_inside(folder.path(), file_name));
    return answer;
  };
  auto handler = compress(site, 1);
  for (std::string encoding : {"gzip", "br"}) {
    for (const auto& [name, content] : {std::pair{"small.txt", small}, {"large.txt", large}}) {
      SCOPED_TRACE(encoding + " " + name);
      file_name = name;
      auto answer = handler(get(encoding), "127.0.0.1");
      EXPECT_EQ(answer.field("Content-Encoding"), encoding);
      EXPECT_EQ(answer.file(), nullptr);
      EXPECT_EQ(answer.stream() != nullptr, content.size() > whole_compression_limit);
      auto body = to_response(answer).body();
      EXPECT_EQ(encoding == "br" ? brotli_decompressed(body) : inflate_bytes(body, gzip_window),
                content);
    }
  }
  encoded_already = true;
  auto kept = ask(handler, get("deflate"));
  EXPECT_EQ(kept[http::field::content_encoding], "gzip");
  EXPECT_EQ(kept.body(), "kept bytes");
}

// Kept encoded bodies above a size become an in-memory file, sent by the kernel; smaller ones
// and those encoded per request stay bytes. The file is made once and shared by every answer.
TEST(Compress, KeepsLargeEncodedBodiesAsAFile) {
  FakeSite site;
  std::uint32_t state = 2463534242u;
  site.body.clear();
  while (site.body.size() < 4 * kept_as_file_size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    site.body += std::to_string(state) + " ";
  }
  site.cache_key = "file:large";
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto kept = compress(site.handler(), 1, encoder);
  for (std::string encoding : {"br", "gzip", "deflate"}) {
    SCOPED_TRACE(encoding);
    EXPECT_NE(kept(get(encoding), "127.0.0.1").file(), nullptr) << "the stand-in is kept as well";
    encoder->wait_idle();
    auto first = kept(get(encoding), "127.0.0.1");
    EXPECT_FALSE(first.provisional);
    ASSERT_NE(first.file(), nullptr);
    EXPECT_FALSE(first.bytes()) << "the body is held twice";
    EXPECT_EQ(first.body_length(), first.file()->identity().size);
    EXPECT_EQ(kept(get(encoding), "127.0.0.1").file(), first.file()) << "made again";
    auto body = to_response(first).body();
    auto decoded = encoding == "br"     ? brotli_decompressed(body)
                   : encoding == "gzip" ? inflate_bytes(body, gzip_window)
                                        : inflate_bytes(body, raw_window);
    EXPECT_TRUE(decoded == site.body);
  }
  site.cache_key.clear();
  EXPECT_EQ(compress(site.handler(), 1)(get("br"), "127.0.0.1").file(), nullptr);
  site.cache_key = "file:small";
  site.body = sample_text();
  EXPECT_EQ(compress(site.handler(), 1)(get("br"), "127.0.0.1").file(), nullptr);
}

// A kept body lies in a file of the temporary folder that has no name (sendfile walks a disk
// file's large pages at less cost than a memory file's), or in memory where the folder takes
// none; either way it reads back whole and nobody else can open it.
TEST(OpenFileHolding, KeepsTheBytesInAnUnnamedFileOfTheTemporaryFolderOrElseInMemory) {
  // Put back however the test ends: the tests after it make their folders in TMPDIR too.
  struct RestoredTmpdir {
    std::optional<std::string> saved;
    RestoredTmpdir() {
      if (const char* value = std::getenv("TMPDIR")) saved = value;
    }
    ~RestoredTmpdir() {
      if (saved) {
        ::setenv("TMPDIR", saved->c_str(), 1);
      } else {
        ::unsetenv("TMPDIR");
      }
    }
  } restored;
  test_support::TempFolder folder;
  const std::string bytes = sample_text() + std::string(100 * 1024, 'x');
  auto read_back = [&](const OpenFile& file) {
    std::string got(file.identity().size, '\0');
    EXPECT_EQ(::pread(file.descriptor(), got.data(), got.size(), 0),
              static_cast<ssize_t>(got.size()));
    return got;
  };
  struct stat on_disk {};
  ASSERT_EQ(::stat(folder.path().c_str(), &on_disk), 0);
  for (const auto& tmpdir : {folder.path(), folder.path() / "missing"}) {
    SCOPED_TRACE(tmpdir.string());
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    auto file = OpenFile::holding(bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->identity().size, bytes.size());
    EXPECT_TRUE(read_back(*file) == bytes);
    struct stat status {};
    ASSERT_EQ(::fstat(file->descriptor(), &status), 0);
    EXPECT_EQ(status.st_dev == on_disk.st_dev, tmpdir == folder.path());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the file has a name";
  }
}

TEST(CompressedCache, EvictsTheOldestWhenFull) {
  CompressedCache cache(10);
  cache.store("a", "gzip", with_body("123456"));
  cache.store("b", "gzip", with_body("abcd"));
  EXPECT_EQ(cache.size(), 10u);
  cache.store("c", "deflate", with_body("xyz"));
  EXPECT_EQ(cache.find("a", "gzip"), std::nullopt);
  ASSERT_NE(cache.find("b", "gzip"), std::nullopt);
  EXPECT_EQ(cache.find("c", "deflate")->body(), "xyz");
  EXPECT_EQ(cache.find("c", "gzip"), std::nullopt);
  EXPECT_EQ(cache.size(), 7u);

  cache.store("b", "gzip", with_body("ABCDEFG"));  // replaces, then makes room
  EXPECT_EQ(cache.find("b", "gzip")->body(), "ABCDEFG");
  EXPECT_EQ(cache.size(), 10u);

  cache.store("huge", "gzip", with_body(std::string(11, 'x')));
  EXPECT_EQ(cache.find("huge", "gzip"), std::nullopt);
  EXPECT_EQ(cache.size(), 10u);
}

// A kept body in a file holds a descriptor as long as it is kept: past the limit the oldest file
// goes, and bodies in memory stay.
TEST(CompressedCache, HoldsABoundedNumberOfDescriptors) {
  CompressedCache cache(1024, nullptr, 2);
  auto with_file = [](std::string_view bytes) {
    Answer answer;
    answer.set_body(OpenFile::holding(bytes));
    return answer;
  };
  cache.store("memory", "gzip", with_body("in memory"));
  cache.store("a", "gzip", with_file("first"));
  cache.store("b", "gzip", with_file("second"));
  cache.store("c", "gzip", with_file("third"));
  EXPECT_EQ(cache.descriptors(), 2u);
  EXPECT_EQ(cache.find("a", "gzip"), std::nullopt);
  EXPECT_NE(cache.find("b", "gzip"), std::nullopt);
  EXPECT_NE(cache.find("c", "gzip"), std::nullopt);
  EXPECT_EQ(cache.find("memory", "gzip")->body(), "in memory");
}

// A static file's answer as the site gives it, read from `files` at every request.
Handler static_site(const StaticFolder& files, const std::string& name, const std::string& type) {
  return [&files, name, type](const Request&, const std::string&) {
    auto file = files.read(name);
    Answer answer;
    answer.fields = std::make_shared<const std::string>("Content-Type: " + type + "\r\n");
    answer.set_body(file->file);
    answer.constant_key = file->cache_key;
    answer.source = file->path;
    answer.source_identity = file->identity;
    return answer;
  };
}

// Packed bytes (pictures, audio, video, compressed fonts, archives) do not shrink: they go as
// the site gave them, by their named type or, when none is named, by what their first bytes
// show; everything else that is text or code is encoded.
TEST(Compress, SendsTypesThatDoNotShrinkAsTheyAre) {
  struct Case {
    std::string type;
    bool encoded;
  };
  const std::vector<Case> cases = {
      {"image/png", false},
      {"image/jpeg", false},
      {"IMAGE/WEBP", false},
      {"audio/mpeg", false},
      {"video/mp4", false},
      {"font/woff2", false},
      {"application/zip", false},
      {"application/pdf", false},
      {"image/svg+xml", true},
      {"image/x-icon", true},
      {"application/wasm", true},
      {"font/ttf", true},
      {"text/css; charset=utf-8", true},
      {"application/json", true},
  };
  FakeSite site;
  auto handler = compress(site.handler(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    site.content_type = c.type;
    auto answer = ask(handler, get("gzip, br"));
    EXPECT_EQ(answer[http::field::vary], "Accept-Encoding");
    if (c.encoded) {
      EXPECT_EQ(answer[http::field::content_encoding], "br");
    } else {
      EXPECT_EQ(answer.count(http::field::content_encoding), 0u);
      EXPECT_EQ(answer.body(), site.body);
    }
  }
  site.content_type.clear();
  site.body = std::string("\x89PNG\r\n\x1A\n", 8) + sample_text();
  auto sniffed = ask(handler, get("gzip"));
  EXPECT_EQ(sniffed.count(http::field::content_encoding), 0u);
  EXPECT_EQ(sniffed.body(), site.body);

  // A large file is not streamed through an encoder either: it goes to the kernel as a file.
  test_support::TempFolder folder{"orbelune-compression-test"};
  test_support::write_file(folder / "song.mp3", std::string(whole_compression_limit + 1, 'a'));
  StaticFolder files(folder.path());
  auto song = compress(static_site(files, "song.mp3", "audio/mpeg"), 1)(get("br"), "127.0.0.1");
  EXPECT_FALSE(song.has_field("Content-Encoding"));
  EXPECT_NE(song.file(), nullptr);
  EXPECT_EQ(song.stream(), nullptr);
}

// A body encoded while it is sent holds its encoder per client, where brotli's small modes make
// larger bodies than gzip: such a body is gzip or deflate where the client takes one, brotli
// only where it takes nothing else; a body encoded whole still prefers brotli.
TEST(Compress, StreamsLargeBodiesInGzipWhereverTheClientTakesIt) {
  test_support::TempFolder folder{"orbelune-compression-test"};
  std::string large;
  while (large.size() <= whole_compression_limit) large += sample_text();
  test_support::write_file(folder / "large.txt", large);
  test_support::write_file(folder / "small.txt", sample_text());
  StaticFolder files(folder.path());
  auto large_site = compress(static_site(files, "large.txt", "text/plain"), 1);
  auto small_site = compress(static_site(files, "small.txt", "text/plain"), 1);
  struct Case {
    std::string accepted;
    std::string streamed;
  };
  for (const auto& c :
       {Case{"gzip, deflate, br", "gzip"}, Case{"br, deflate", "deflate"}, Case{"br", "br"}}) {
    SCOPED_TRACE(c.accepted);
    auto answer = large_site(get(c.accepted), "127.0.0.1");
    ASSERT_NE(answer.stream(), nullptr);
    EXPECT_EQ(answer.field("Content-Encoding"), c.streamed);
    auto body = to_response(answer).body();
    auto decoded = c.streamed == "br"     ? brotli_decompressed(body)
                   : c.streamed == "gzip" ? inflate_bytes(body, gzip_window)
                                          : inflate_bytes(body, raw_window);
    EXPECT_TRUE(decoded == large);
    EXPECT_EQ(small_site(get(c.accepted), "127.0.0.1").field("Content-Encoding"), "br");
  }
}

// The encoder's queue is bounded: a smallest form it had no room for is asked for again by the
// next request for its stand-in, so a crawl repeated catches up instead of being dropped.
TEST(Compress, AFormTheQueueHadNoRoomForIsAskedForAgainLater) {
  auto encoder = std::make_shared<BackgroundEncoder>(1);
  std::promise<void> release;
  std::promise<void> started;
  encoder->submit("running", [&, gate = release.get_future().share()] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  ASSERT_TRUE(encoder->submit("waiting", [] {}));
  FakeSite site;
  site.cache_key = "shell:/app.css";
  auto handler = compress(site.handler(), 1, encoder);
  EXPECT_TRUE(handler(get("br"), "127.0.0.1").provisional) << "refused: the queue is full";
  release.set_value();
  encoder->wait_idle();
  EXPECT_TRUE(handler(get("br"), "127.0.0.1").provisional) << "asked for again";
  encoder->wait_idle();
  auto kept = handler(get("br"), "127.0.0.1");
  EXPECT_FALSE(kept.provisional);
  EXPECT_EQ(kept.body(), brotli_compressed(site.body, kept_brotli_quality));
}

// A crawl over more forms than memory holds: the forms memory had to let go come back from the
// disk, so a second pass encodes nothing again. A file that changes has its new form made, and
// no request gets the old one.
TEST(Compress, ACrawlOverMoreThanMemoryHoldsEncodesNothingTwice) {
  test_support::TempFolder folder{"orbelune-compression-test"};
  constexpr int count = 12;
  std::vector<std::string> contents;
  for (int i = 0; i < count; ++i) {
    contents.push_back(sample_text() + "/* file " + std::to_string(i) + " */");
    test_support::write_file(folder / (std::to_string(i) + ".css"), contents.back());
  }
  StaticFolder files(folder.path());
  std::string name;
  auto site = [&](const Request& request, const std::string& peer) {
    return static_site(files, name, "text/css")(request, peer);
  };
  auto encoder = std::make_shared<BackgroundEncoder>();
  auto one_form = brotli_compressed(contents[0], kept_brotli_quality)->size();
  auto cache =
      std::make_shared<CompressedCache>(3 * one_form, std::make_shared<CompressedFormStore>());
  auto handler = compress(site, 1, encoder, cache);
  auto crawl = [&] {
    for (int i = 0; i < count; ++i) {
      name = std::to_string(i) + ".css";
      auto answer = handler(get("br"), "127.0.0.1");
      EXPECT_EQ(brotli_decompressed(to_response(answer).body()), contents[i]) << name;
    }
    encoder->wait_idle();
  };
  crawl();
  auto made = encoder->finished();
  EXPECT_EQ(made, static_cast<std::size_t>(count));
  crawl();
  EXPECT_EQ(encoder->finished(), made) << "forms made again";
  EXPECT_LE(cache->size(), 3 * one_form);

  contents[0] += "/* changed */";
  test_support::write_file(folder / "0.css", contents[0]);
  name = "0.css";
  EXPECT_EQ(brotli_decompressed(to_response(handler(get("br"), "127.0.0.1")).body()), contents[0]);
  encoder->wait_idle();
  auto kept = handler(get("br"), "127.0.0.1");
  EXPECT_FALSE(kept.provisional);
  EXPECT_EQ(brotli_decompressed(to_response(kept).body()), contents[0]);
}

}  // namespace
