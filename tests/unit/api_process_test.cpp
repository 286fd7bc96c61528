// The real orbelune-api program on loopback: what it stores outlives it, two of them share one
// database, and its limits hold over real connections.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "entity/blogpost.h"
#include "entity/comment.h"
#include "tests/unit/api_test_support.h"
#include "tests/unit/support/child_process.h"
#include "tests/unit/support/loopback_port.h"
#include "tests/unit/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Settings = std::map<std::string, std::string>;
using Answer = http::response<http::string_body>;

// One run of the program, killed and reaped whatever the test does. Its stdout and stderr go
// to one file.
class ApiProcess : public test_support::ChildProcess {
 public:
  ApiProcess(const fs::path& directory, const Settings& settings)
      : ChildProcess({.program = ORBELUNE_API_BINARY,
                      .folder = directory,
                      .drop_prefixes = {"ORBELUNE_API_"},
                      .set = settings,
                      .error_file = directory / ("stderr-" + std::to_string(++runs_) + ".txt"),
                      .output_to_error_file = true}) {}

  // SIGTERM as a host sends it; the exit code, or -1 when it had to be killed.
  int terminate() {
    kill(SIGTERM);
    if (auto code = wait_for_exit(5s)) return *code;
    kill(SIGKILL);
    wait_for_exit(5s);
    return -1;
  }
  std::string output() const { return test_support::read_file(error_file()); }

 private:
  static inline int runs_ = 0;
};

// Starts the program on a free loopback port and waits until it accepts connections.
std::unique_ptr<ApiProcess> start_api(const fs::path& directory, Settings settings,
                                      unsigned short& port) {
  return test_support::start_on_free_port(port, "the API", [&](unsigned short candidate) {
    settings["ORBELUNE_API_ADDRESS"] = "127.0.0.1:" + std::to_string(candidate);
    return std::make_unique<ApiProcess>(directory, settings);
  });
}

Answer exchange(unsigned short port, http::verb method, std::string_view target,
                std::string body = "") {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  timeval timeout{5, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "close");
  if (method == http::verb::post) request.set(http::field::content_type, "application/json");
  request.body() = std::move(body);
  request.prepare_payload();
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.skip(method == http::verb::head);  // the length of a GET's body, but none follows
  http::read(socket, buffer, parser);
  return parser.release();
}

std::string comment_json(const std::string& name, const std::string& message) {
  return R"({"name":")" + name + R"(","message":")" + message + R"("})";
}

std::vector<std::string> messages(unsigned short port) {
  auto decoded = decode_comments(exchange(port, http::verb::get, "/comment").body());
  if (!decoded) throw std::runtime_error(decoded.error());
  std::vector<std::string> out;
  for (const auto& comment : *decoded) out.push_back(comment.Message);
  return out;
}

class ApiProcessTest : public testing::Test {
 protected:
  test_support::TempFolder folder{"orbelune-api-process"};
  Settings settings{{"ORBELUNE_API_DB", (folder / "api.db").string()}};
};

TEST_F(ApiProcessTest, KeepsAnAnsweredCommentAcrossATerminationAndARestart) {
  unsigned short port = 0;
  auto first = start_api(folder.path(), settings, port);
  ASSERT_TRUE(first);
  Answer posted = exchange(port, http::verb::post, "/comment", comment_json("Ada", "still here"));
  ASSERT_EQ(posted.result(), http::status::ok) << posted.body();
  std::string digest = exchange(port, http::verb::get, "/commenthash").body();
  EXPECT_EQ(first->terminate(), 0) << first->output();
  EXPECT_EQ(first->output(), "");
  // The last connection closed cleanly folds the write-ahead log into the file and removes it.
  EXPECT_FALSE(fs::exists(folder / "api.db-wal"));

  auto second = start_api(folder.path(), settings, port);
  ASSERT_TRUE(second);
  EXPECT_EQ(messages(port), std::vector<std::string>{"still here"});
  EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(), digest);
  // The posts were seeded by the first run only.
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts) << posts.error();
  EXPECT_EQ(posts->size(), 3u);
  EXPECT_EQ(second->terminate(), 0) << second->output();
}

TEST_F(ApiProcessTest, TwoProgramsOnOneDatabaseServeEachOthersComments) {
  unsigned short port_a = 0, port_b = 0;
  auto a = start_api(folder.path(), settings, port_a);
  auto b = start_api(folder.path(), settings, port_b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(messages(port_b), std::vector<std::string>{});
  ASSERT_EQ(exchange(port_a, http::verb::post, "/comment", comment_json("Ada", "via a")).result(),
            http::status::ok);
  EXPECT_EQ(messages(port_b), std::vector<std::string>{"via a"});
  ASSERT_EQ(exchange(port_b, http::verb::post, "/comment", comment_json("Bo", "via b")).result(),
            http::status::ok);
  EXPECT_EQ(messages(port_a), (std::vector<std::string>{"via b", "via a"}));
  for (unsigned short port : {port_a, port_b}) {
    std::string list = exchange(port, http::verb::get, "/comment").body();
    EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(),
              api_test::sha256_hex(list) + "\n");
  }
  auto posts = decode_blogposts(exchange(port_b, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  EXPECT_EQ(posts->size(), 3u);  // seeded once, though both started on an empty file
  EXPECT_EQ(a->terminate(), 0) << a->output();
  EXPECT_EQ(b->terminate(), 0) << b->output();
}

TEST_F(ApiProcessTest, LimitsCommentsByTheClientsAddressAndBodiesBySize) {
  settings["ORBELUNE_API_RATE"] = "2";
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  std::string oversized = comment_json("Ada", "hi");
  oversized.insert(oversized.size() - 1, std::string(8200, ' '));
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", oversized).result(),
            http::status::payload_too_large);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "1")).result(),
            http::status::ok);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "2")).result(),
            http::status::ok);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "3")).result(),
            http::status::too_many_requests);
  EXPECT_EQ(messages(port).size(), 2u);
  Answer head = exchange(port, http::verb::head, "/comment");
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_EQ(head[http::field::content_length],
            std::to_string(exchange(port, http::verb::get, "/comment").body().size()));
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiProcessTest, RefusesToStartWithABadSetting) {
  settings["ORBELUNE_API_RATE"] = "five";
  ApiProcess api(folder.path(), settings);
  ASSERT_TRUE(api.wait_for_exit(5s).has_value());
  EXPECT_NE(api.terminate(), 0);
  EXPECT_THAT(api.output(), testing::HasSubstr("ORBELUNE_API_RATE"));
}

}  // namespace
