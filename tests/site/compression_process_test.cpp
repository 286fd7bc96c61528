// The compression layer inside the real program, where its faults show: the descriptors its
// background work holds, what a running-out of descriptors answers, and the memory each reader
// of a compressed stream pins.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using test_support::read_file;
using test_support::write_file;
using testing::HasSubstr;
using testing::StartsWith;

struct Start {
  std::map<std::string, std::string> settings = {};
  std::optional<rlim_t> descriptor_limit = {};
};

// The program serving `folder`'s "web" on a free loopback port, its temporary files in the
// folder's "tmp".
std::unique_ptr<test_support::ChildProcess> start_serving(const test_support::TempFolder& folder,
                                                          unsigned short& port, Start start = {}) {
  fs::create_directories(folder / "tmp");
  start.settings["TMPDIR"] = (folder / "tmp").string();
  return test_support::start_on_free_port(port, "the server", [&](unsigned short candidate) {
    auto settings = start.settings;
    settings["ORBELUNE_ADDRESS"] = "127.0.0.1:" + std::to_string(candidate);
    return std::make_unique<test_support::ChildProcess>(
        test_support::ChildSetup{.program = ORBELUNE_SERVER_BINARY,
                                 .folder = folder.path(),
                                 .drop_names = {"GEN_STATIC_SITE", "API_URL"},
                                 .set = settings,
                                 .error_file = folder / "stderr.txt",
                                 .descriptor_limit = start.descriptor_limit});
  });
}

// One GET on a connection of its own, and the head of its answer (and as much of the body as
// came with it).
std::string head_of(unsigned short port, std::string_view target, std::string_view encoding) {
  asio::io_context io;
  auto socket = test_support::connect_to_loopback(io, port);
  std::string request =
      "GET " + std::string(target) +
      " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAccept-Encoding: " + std::string(encoding) +
      "\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  std::string answer;
  char chunk[4096];
  boost::system::error_code ec;
  while (!ec && answer.find("\r\n\r\n") == std::string::npos) {
    answer.append(chunk, socket.read_some(asio::buffer(chunk), ec));
  }
  return answer;
}

std::size_t open_descriptors(pid_t pid) {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Text that compresses to about a third, different in every file, as a folder of logs or
// posts is.
std::string varied_text(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"orbelune ", "galaxy ",  "undertale ", "music ", "blog ",
                                "<div> ",    "</div>\n", "pixel ",     "star ",  "comet "};
  std::string text;
  std::uint32_t state = seed * 2654435761u + 1;
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    text += words[state % 10];
    text += std::to_string(state % 977);
    text += ' ';
  }
  text.resize(size);
  return text;
}

// A crawl asks for many files in every encoding faster than the highest levels can be made. The
// work waiting for the encoder used to hold each file open, and its fast form in a file of its
// own: some 1,200 descriptors here, and with a host's limit of 1,024 files that exist answered
// 404. What waits now holds no descriptor, and the kept forms hold a bounded number.
TEST(CompressionProcess, ACrawlInEveryEncodingHoldsABoundedNumberOfDescriptors) {
  test_support::TempFolder folder{"compression-crawl-test"};
  constexpr int files = 200;
  for (int i = 0; i < files; ++i) {
    // Named by no type the static copy precompresses, so that the start does not spend its
    // time making the copy's smallest forms of 30 MB: the crawl is the server's alone.
    write_file(folder / "web" / "posts" / (std::to_string(i) + ".dat"), varied_text(150 * 1024, i));
  }
  unsigned short port = 0;
  auto server = start_serving(folder, port);
  ASSERT_TRUE(server);
  auto before = open_descriptors(server->pid());

  int compressed = 0;
  for (int i = 0; i < files; ++i) {
    for (std::string encoding : {"br", "gzip", "deflate"}) {
      auto head = head_of(port, "/web/posts/" + std::to_string(i) + ".dat", encoding);
      ASSERT_THAT(head, StartsWith("HTTP/1.1 200 ")) << i;
      if (head.find("\r\nContent-Encoding: " + encoding + "\r\n") != std::string::npos) {
        ++compressed;
      }
    }
  }
  EXPECT_EQ(compressed, 3 * files);
  // Signed: the count before may hold one the start had open only for a moment.
  auto held = static_cast<long>(open_descriptors(server->pid())) - static_cast<long>(before);
  EXPECT_LT(held, 400) << "descriptors held by the compression layer after the crawl";
  EXPECT_EQ(server->terminate(), 0);
}

// Waits until `pid` holds `count` descriptors; whether it did within program_patience.
enum class Count { exactly, at_most };

bool holds_descriptors(pid_t pid, std::size_t count, Count how = Count::exactly) {
  auto deadline = std::chrono::steady_clock::now() + test_support::program_patience;
  auto held = [&] {
    std::size_t open = open_descriptors(pid);
    return how == Count::exactly ? open == count : open <= count;
  };
  while (!held()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Out of descriptors, a file that is there cannot be opened for a moment: that is 503 with a
// time to come back, never 404. The server is given a low limit, and connections kept alive
// take all of it but one, which the next visitor's connection takes, leaving none for the file.
TEST(CompressionProcess, RunningOutOfDescriptorsAnswers503NotNotFound) {
  test_support::TempFolder folder{"compression-descriptors-test"};
  write_file(folder / "web" / "note.txt", "a file that is there\n");
  // Each I/O thread holds a few descriptors of its own; room for those and some connections.
  const rlim_t limit = 64 + 8 * std::max(1u, std::thread::hardware_concurrency());
  unsigned short port = 0;
  auto server = start_serving(folder, port, {.descriptor_limit = limit});
  ASSERT_TRUE(server) << read_file(folder / "stderr.txt");
  auto at_rest = open_descriptors(server->pid());
  ASSERT_LT(at_rest + 2, limit) << "the server needs more than the limit to start";

  asio::io_context io;
  std::vector<tcp::socket> kept_alive;
  const std::string request = "GET /web/note.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  // An answered request was accepted, so the count holds its connection.
  while (open_descriptors(server->pid()) < limit - 1) {
    auto& socket = kept_alive.emplace_back(test_support::connect_to_loopback(io, port));
    asio::write(socket, asio::buffer(request));
    std::string answer;
    char chunk[4096];
    while (answer.find("there\n") == std::string::npos) {
      answer.append(chunk, socket.read_some(asio::buffer(chunk)));
    }
    ASSERT_THAT(answer, StartsWith("HTTP/1.1 200 "));
  }
  ASSERT_EQ(open_descriptors(server->pid()), limit - 1);

  for (std::string encoding : {"", "gzip"}) {
    auto answer = head_of(port, "/web/note.txt", encoding);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 503 ")) << encoding;
    EXPECT_THAT(answer, HasSubstr("\r\nRetry-After: ")) << encoding;
    ASSERT_TRUE(holds_descriptors(server->pid(), limit - 1)) << "the answered one is closed";
  }
  kept_alive.clear();
  // At most: what a start still had open when the count at rest was taken (the static copy
  // being written, say) may be closed by now.
  ASSERT_TRUE(holds_descriptors(server->pid(), at_rest, Count::at_most));
  EXPECT_THAT(head_of(port, "/web/note.txt", "gzip"), StartsWith("HTTP/1.1 200 "));
  EXPECT_THAT(head_of(port, "/web/missing.txt", "gzip"), StartsWith("HTTP/1.1 404 "));
  EXPECT_EQ(server->terminate(), 0);
}

// Readers of a large file that stop reading once its answer has begun each hold what their
// answer's encoder holds. A brotli stream used to hold some 2.4 MB, for media too; now media go
// as they are and a stream of text holds tens of KB.
TEST(CompressionProcess, StalledReadersOfALargeFileHoldLittleMemoryEach) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory makes the resident-size bound meaningless";
#endif
  test_support::TempFolder folder{"compression-stall-test"};
  std::string sound = "ID3" + varied_text(24 * 1024 * 1024, 1);
  write_file(folder / "web" / "song.mp3", sound);
  write_file(folder / "web" / "log.txt", varied_text(24 * 1024 * 1024, 2));
  unsigned short port = 0;
  auto server = start_serving(folder, port);
  ASSERT_TRUE(server);

  struct Case {
    std::string target;
    std::string encoding;
    std::string coded;  // the Content-Encoding expected, "" for none
  };
  for (const Case& c : {Case{"/web/song.mp3", "br", ""}, Case{"/web/log.txt", "br", "br"},
                        Case{"/web/log.txt", "gzip, deflate, br", "gzip"}}) {
    SCOPED_TRACE(c.target + " " + c.encoding);
    auto before = resident_kib(server->pid());
    asio::io_context io;
    std::vector<tcp::socket> stalled;
    constexpr int readers = 200;
    for (int i = 0; i < readers; ++i) {
      auto& socket = stalled.emplace_back(io);
      socket.connect({asio::ip::make_address("127.0.0.1"), port});
      int small = 4096;
      ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      std::string request =
          "GET " + c.target + " HTTP/1.1\r\nHost: x\r\nAccept-Encoding: " + c.encoding + "\r\n\r\n";
      asio::write(socket, asio::buffer(request));
      std::string first(4096, '\0');
      auto got = socket.read_some(asio::buffer(first));  // its answer, and so its encoder, began
      first.resize(got);
      if (i == 0) {
        EXPECT_THAT(first, StartsWith("HTTP/1.1 200 "));
        if (c.coded.empty()) {
          EXPECT_THAT(first, testing::Not(HasSubstr("Content-Encoding")));
        } else {
          EXPECT_THAT(first, HasSubstr("\r\nContent-Encoding: " + c.coded + "\r\n"));
        }
      }
    }
    auto grown_kib = resident_kib(server->pid()) - before;
    EXPECT_LT(grown_kib, 60 * 1024) << "for " << readers << " readers";
    for (auto& socket : stalled) {
      socket.set_option(asio::socket_base::linger(true, 0));
      socket.close();
    }
  }
  EXPECT_EQ(server->terminate(), 0);
}

}  // namespace
