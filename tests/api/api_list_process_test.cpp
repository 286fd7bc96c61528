// The real orbelune-api program serving a large guestbook: clients that ask for the list and
// stop reading hold no copy of it, and the list comes compressed to those who accept it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/sqlite.h"
#include "api/store.h"
#include "tests/api/api_process_support.h"
#include "tests/support/decompressed.h"

namespace {

using namespace api_process;
namespace fs = std::filesystem;
namespace http = boost::beast::http;

// A database of `count` comments of some 450 bytes each, written in one statement: posted one
// by one, each would wait for its own sync to disk.
void write_comments(const fs::path& file, int count) {
  auto store = api::Store::open(file.string());
  if (!store) throw std::runtime_error(store.error());
  (*store)->close();
  auto db = api::Database::open(file.string(), api::OpenMode::existing_only);
  if (!db) throw std::runtime_error(db.error());
  std::string insert =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(count) +
      ") INSERT INTO comments(id, name, website, email, message, time_ns) SELECT printf('%08d', "
      "i), 'visitor ' || i, "
      "'https://example.org/' || i, '', printf('%0360d', i), 1700000000000000000 + i FROM n";
  if (auto done = db->execute(insert.c_str()); !done) throw std::runtime_error(done.error());
}

// A field of the process's memory account in /proc, in KiB.
long memory_kib(pid_t pid, std::string_view field = "VmRSS") {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

std::size_t open_sockets(pid_t pid) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error).string().starts_with("socket:")) ++count;
  }
  return count;
}

// A connection that sends one request and then reads nothing, with a small receive buffer, so
// that the server soon has no room left to write into.
class StalledReader {
 public:
  StalledReader(unsigned short port, const std::string& request)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
      throw std::runtime_error("cannot ask the API");
    }
  }
  ~StalledReader() { ::close(fd_); }
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;

  // Whether the answer's first bytes have come within `milliseconds`.
  bool answered(int milliseconds) const {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
  }

 private:
  int fd_;
};

class ApiListProcessTest : public testing::Test {
 protected:
  test_support::TempFolder folder{"orbelune-api-list"};
  Settings settings{{"ORBELUNE_API_DB", (folder / "api.db").string()}};
};

// Each answer used to copy the list: 300 such clients of a 7.6 MB list took the API to 2.27 GB,
// and 1.97 GB stayed after they had gone.
TEST_F(ApiListProcessTest, ClientsThatStopReadingALargeListHoldNoCopyOfIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory makes the resident-size bound meaningless";
#endif
  write_comments(folder / "api.db", 10000);
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  // The list is published by the first read, and its gzip form made by the first that asks.
  auto list_kib =
      static_cast<long>(exchange(port, http::verb::get, "/comment").body().size()) / 1024;
  ASSERT_GT(list_kib, 4000);
  exchange(port, http::verb::get, "/comment", "", {{"Accept-Encoding", "gzip"}});
  long before = memory_kib(api->pid());
  auto sockets_before = open_sockets(api->pid());

  std::vector<std::unique_ptr<StalledReader>> readers;
  for (int i = 0; i < 64; ++i) {
    std::string request = "GET /comment HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (i % 2 == 1) request += "Accept-Encoding: gzip\r\n";
    readers.push_back(std::make_unique<StalledReader>(port, request + "\r\n"));
  }
  for (const auto& reader : readers) ASSERT_TRUE(reader->answered(30000));
  // A few lists' worth for what the compression layer makes meanwhile; 64 copies are 64.
  long bound = 3 * list_kib;
  long during = memory_kib(api->pid());
  EXPECT_LT(during - before, bound) << "before " << before << " KiB, during " << during << " KiB";

  readers.clear();
  ASSERT_TRUE(api_test::eventually([&] { return open_sockets(api->pid()) <= sockets_before; }));
  long after = memory_kib(api->pid());
  EXPECT_LT(after - before, bound) << "before " << before << " KiB, after " << after << " KiB";
  EXPECT_LT(memory_kib(api->pid(), "VmHWM") - before, bound);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiListProcessTest, ListsComeCompressedWhenAskedAndDecodeToTheSameBytes) {
  write_comments(folder / "api.db", 200);
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  struct Case {
    std::string encoding;
    int window_bits;  // 0: brotli
  };
  for (std::string target : {"/comment", "/blogpost"}) {
    std::string plain = exchange(port, http::verb::get, target).body();
    for (const auto& c : {Case{"gzip", 16 + 15}, Case{"br", 0}, Case{"deflate", -15}}) {
      SCOPED_TRACE(target + " " + c.encoding);
      Answer answer =
          exchange(port, http::verb::get, target, "",
                   {{"Accept-Encoding", c.encoding}, {"Origin", "http://localhost:8000"}});
      EXPECT_EQ(answer.result(), http::status::ok);
      EXPECT_EQ(answer[http::field::content_encoding], c.encoding);
      EXPECT_EQ(answer[http::field::access_control_allow_origin], "http://localhost:8000");
      std::vector<std::string> vary;
      for (auto [it, end] = answer.equal_range(http::field::vary); it != end; ++it) {
        vary.emplace_back(it->value());
      }
      EXPECT_THAT(vary, testing::UnorderedElementsAre("Accept-Encoding", "Origin"));
      auto decoded = c.window_bits == 0 ? test_support::brotli_decompressed(answer.body())
                                        : test_support::inflate_bytes(answer.body(), c.window_bits);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(*decoded, plain);
      if (target == "/comment") {
        EXPECT_LT(answer.body().size(), plain.size() / 3);
      }
    }
  }
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

}  // namespace
