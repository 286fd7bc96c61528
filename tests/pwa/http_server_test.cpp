// The HTTP/1.1 server over real loopback connections, and the fatal log line.

#include "pwa/server/http/http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pwa/server/http/error_log.h"
#include "pwa/server/http/later_answer.h"
#include "pwa/server/http/plain_answer.h"
#include "tests/support/loopback_client.h"
#include "tests/support/loopback_port.h"

namespace {

using namespace pwa::server;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

// A client connection that gives up after a few seconds instead of hanging the test.
class Client {
 public:
  explicit Client(unsigned short port) : socket_(test_support::connect_to_loopback(io_, port)) {}

  void send(std::string_view data) { asio::write(socket_, asio::buffer(data.data(), data.size())); }

  http::response<http::string_body> receive(bool head = false) {
    http::response_parser<http::string_body> parser;
    parser.skip(head);
    parser.body_limit(16 * 1024 * 1024);
    http::read(socket_, buffer_, parser);
    return parser.release();
  }

  // What the server says before it closes the connection; the error tells how it ended.
  std::string read_to_end(boost::system::error_code& ec) {
    std::string data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.clear();
    char chunk[4096];
    while (true) {
      auto size = socket_.read_some(asio::buffer(chunk), ec);
      data.append(chunk, size);
      if (ec) return data;
    }
  }

  // True when the server closed the connection (rather than the client's wait running out).
  bool closed_by_server() {
    boost::system::error_code ec;
    read_to_end(ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
};

// How a new connection to `port` fares: no error while something listens there.
boost::system::error_code connect_error(unsigned short port) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  return ec;
}

// An answer of `body` alone, without a field.
Answer body_answer(std::string body) {
  Answer answer(http::status::ok);
  answer.set_body(std::make_shared<const std::string>(std::move(body)));
  return answer;
}

Answer echo(const Request& request, const std::string& = {}) {
  if (request.target() == "/throw") throw std::runtime_error("handler bug");
  std::string body = std::string(request.method_string()) + " " + std::string(request.target());
  if (!request.body().empty()) body += " " + request.body();
  return plain_answer(
      request.target() == "/not-modified" ? http::status::not_modified : http::status::ok, body);
}

class HttpServerTest : public testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { halt(); }

  void start(const HttpServer::Options& options = {.threads = 2,
                                                   .header_timeout = 200ms,
                                                   .idle_timeout = 400ms,
                                                   .stop_grace = 300ms}) {
    server_.emplace(echo, options);
    ASSERT_EQ(server_->listen("127.0.0.1:0"), "");
    ASSERT_NE(server_->port(), 0);
    thread_ = std::thread([this] { result_ = server_->run(); });
  }

  void halt() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
    EXPECT_EQ(result_, "");
  }

  unsigned short port() { return server_->port(); }

  std::optional<HttpServer> server_;
  std::thread thread_;
  std::string result_ = "(still running)";
};

TEST_F(HttpServerTest, AnswersAGet) {
  Client client(port());
  client.send("GET /hello HTTP/1.1\r\nHost: localhost\r\n\r\n");
  auto response = client.receive();
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response.body(), "GET /hello");
  EXPECT_EQ(response[http::field::content_length], "10");
  EXPECT_THAT(std::string(response[http::field::date]), testing::EndsWith(" GMT"));
}

TEST_F(HttpServerTest, KeepsConnectionsAliveAcrossRequests) {
  Client client(port());
  client.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /one");
  client.send("POST /two HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody");
  EXPECT_EQ(client.receive().body(), "POST /two body");

  // Pipelined: both requests in one write, answered in order.
  client.send("GET /three HTTP/1.1\r\nHost: x\r\n\r\nGET /four HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /three");
  EXPECT_EQ(client.receive().body(), "GET /four");

  client.send("GET /last HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto last = client.receive();
  EXPECT_EQ(last.body(), "GET /last");
  EXPECT_FALSE(last.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(HttpServerTest, AnswersHeadWithTheLengthButNoBody) {
  Client client(port());
  client.send("HEAD /page HTTP/1.1\r\nHost: x\r\n\r\nGET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  auto head = client.receive(true);
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_EQ(head[http::field::content_length], std::to_string(std::string("HEAD /page").size()));
  // Had the HEAD answer carried body bytes, they would be read as the next answer's start.
  EXPECT_EQ(client.receive().body(), "GET /next");
}

TEST_F(HttpServerTest, SendsNoBodyWithNotModified) {
  Client client(port());
  client.send("GET /not-modified HTTP/1.1\r\nHost: x\r\n\r\nGET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  auto response = client.receive();
  EXPECT_EQ(response.result(), http::status::not_modified);
  EXPECT_EQ(response.count(http::field::content_length), 0u);
  EXPECT_EQ(client.receive().body(), "GET /next");
}

TEST_F(HttpServerTest, DisconnectsClientsThatStallTheHeader) {
  Client silent(port());
  Client half(port());
  half.send("GET / HTTP/1.1\r\nHost: loc");
  EXPECT_TRUE(silent.closed_by_server());
  EXPECT_TRUE(half.closed_by_server());

  // A kept-alive connection that sends nothing more is dropped after the idle timeout.
  Client idle(port());
  idle.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(idle.receive().body(), "GET /");
  EXPECT_TRUE(idle.closed_by_server());
}

// A body that stops coming has the idle deadline, however little of it came; so has an answer
// the client stops reading, piece by piece.
TEST_F(HttpServerTest, DisconnectsClientsThatStallTheBodyOrStopReading) {
  Client half_body(port());
  half_body.send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
  EXPECT_TRUE(half_body.closed_by_server());

  halt();
  constexpr std::size_t body_size = 64 << 20;  // far more than a socket's buffers hold
  struct Large : BodyStream {
    std::size_t read(char* out, std::size_t capacity, std::error_code&) override {
      auto n = std::min(capacity, left);
      std::fill_n(out, n, 'a');
      left -= n;
      return n;
    }
    std::size_t left = body_size;
  };
  server_.emplace(
      [](const Request&, const std::string&) {
        Answer answer;
        answer.fields = std::make_shared<const std::string>("Content-Type: text/plain\r\n");
        answer.set_body(std::make_shared<Large>());
        return answer;
      },
      HttpServer::Options{.threads = 1, .header_timeout = 200ms, .idle_timeout = 300ms});
  ASSERT_EQ(server_->listen("127.0.0.1:0"), "");
  thread_ = std::thread([this] { result_ = server_->run(); });
  Client not_reading(port());
  not_reading.send("GET /large HTTP/1.1\r\nHost: x\r\n\r\n");
  std::this_thread::sleep_for(1s);  // the socket's buffers fill, and the write waits
  boost::system::error_code ec;
  auto received = not_reading.read_to_end(ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  EXPECT_THAT(received, StartsWith("HTTP/1.1 200 "));
  EXPECT_LT(received.size(), body_size) << "the whole answer went out";
}

// Blank lines before a request are skipped, but they are part of the request's header: its
// deadline runs from the first of them, so a client sending one every so often is still cut.
TEST_F(HttpServerTest, BlankLinesDoNotRestartTheHeaderDeadline) {
  Client trickling(port());
  boost::system::error_code ec;
  // Each blank line comes well inside the 200 ms deadline, and they go on far longer than it,
  // so that however late a busy machine runs the server's timer, it has run by the end.
  auto until = std::chrono::steady_clock::now() + 3s;
  try {
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(60ms);
      trickling.send("\r\n");
    }
    trickling.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  } catch (const boost::system::system_error&) {
    // The server has closed the connection already.
  }
  EXPECT_EQ(trickling.read_to_end(ec), "") << "answered after 3 s of blank lines";
}

TEST_F(HttpServerTest, RejectsOversizedAndMalformedRequests) {
  struct Case {
    std::string request;
    std::string status_line;
  };
  std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n", "HTTP/1.1 413 "},
      {"NOT A REQUEST\r\n\r\n", "HTTP/1.1 400 "},
      // A version of HTTP that this server does not speak is 505; a malformed one is 400.
      {"GET / HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
      {"GET / HTTP/3.0\nHost: x\n\n", "HTTP/1.1 505 "},
      {"GET / HTTP/2\r\nHost: x\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/x.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 "},
      // A line feed alone ends a line, for the fold and the length checks too.
      {"GET / HTTP/1.1\nHost: x\n X-Folded: y\n\n", "HTTP/1.1 400 "},
      {"POST / HTTP/1.1\nHost: x\nTransfer-Encoding: chunked\nContent-Length: 3\n\n",
       "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line);
    Client client(port());
    client.send(c.request);
    boost::system::error_code ec;
    auto answer = client.read_to_end(ec);
    EXPECT_THAT(answer, StartsWith(c.status_line));
    EXPECT_THAT(answer, HasSubstr("Connection: close"));
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  }
}

// Out of descriptors, the listener cannot take a connection; it waits a little and takes it
// once a descriptor is free, and the connection is answered.
TEST_F(HttpServerTest, TakesAConnectionThatCameWhileOutOfDescriptors) {
#if defined(__SANITIZE_ADDRESS__)
  // UndefinedBehaviorSanitizer, built in beside it, checks the type of an object it has not
  // seen lately through a pipe of its own, and with no descriptor left it reports a sound
  // object as a false fault: the listener's retries copy shared pointers however little else
  // happens. The plain build runs this test.
  GTEST_SKIP() << "the sanitizer's type check needs descriptors this test takes away";
#endif
  // Nothing new happens in the server while no descriptor is left: its threads are running
  // before, and the first connection stays open (long enough not to time out) until they are
  // back.
  halt();
  start({.threads = 2, .header_timeout = 10s, .idle_timeout = 10s, .stop_grace = 300ms});
  Client warm(port());
  warm.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(warm.receive().body(), "GET /first");
  asio::io_context io;
  tcp::socket socket(io);
  socket.open(tcp::v4());
  timeval timeout{5, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // A low limit for the fillers, put back afterwards: some hosts allow a million.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit low = limit;
  low.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 4096);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = ::dup(socket.native_handle())) >= 0;) fillers.push_back(fd);
  int filled_by = errno;
  EXPECT_EQ(filled_by, EMFILE);
  socket.connect({asio::ip::make_address("127.0.0.1"), port()});
  std::string request = "GET /late HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  std::this_thread::sleep_for(100ms);  // the listener has failed to take it, more than once
  for (int fd : fillers) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  std::string answer;
  boost::system::error_code ec;
  char chunk[4096];
  while (!ec) answer.append(chunk, socket.read_some(asio::buffer(chunk), ec));
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 "));
  EXPECT_THAT(answer, HasSubstr("GET /late"));
}

TEST_F(HttpServerTest, AnswersContinueBeforeReadingTheBody) {
  Client client(port());
  client.send(
      "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  auto interim = client.receive();
  EXPECT_EQ(interim.result(), http::status::continue_);
  client.send("hello");
  EXPECT_EQ(client.receive().body(), "POST /upload hello");
}

TEST_F(HttpServerTest, AnswersAThrowingHandlerWith500AndGoesOn) {
  Client client(port());
  client.send("GET /throw HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().result(), http::status::internal_server_error);
  client.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /fine");
}

TEST_F(HttpServerTest, ReportsAPortAlreadyTaken) {
  HttpServer second(echo);
  std::string address = "127.0.0.1:" + std::to_string(port());
  auto error = second.listen(address);
  EXPECT_EQ(error, "listen tcp " + address + ": bind: address already in use");
  EXPECT_NE(second.run(), "");  // not listening
}

TEST_F(HttpServerTest, StopEndsRunClosesIdleConnectionsAndRefusesNewOnes) {
  Client client(port());
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /");
  auto stopped_port = port();
  halt();
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_EQ(connect_error(stopped_port), asio::error::connection_refused);
}

// A request that has reached the server when it stops is answered, never reset: one being
// handled, and one whose connection still waits in the kernel's queue. Each answer is the
// connection's last (whether it says so depends on whether the stop came before it was sent).
TEST(HttpServerStop, AnswersTheRequestsThatHaveComeAndThenCloses) {
  std::mutex mutex;
  std::condition_variable changed;
  bool handling = false;
  bool released = false;
  HttpServer server(
      [&](const Request& request, const std::string&) {
        if (request.target() == "/slow") {
          std::unique_lock lock(mutex);
          handling = true;
          changed.notify_all();
          changed.wait(lock, [&] { return released; });
        }
        return echo(request);
      },
      {.threads = 1, .header_timeout = 1s, .idle_timeout = 1s});
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::string result = "(still running)";
  std::thread runner([&] { result = server.run(); });

  Client slow(server.port());
  slow.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return handling; }));
  }
  // The only thread is busy: this one waits in the queue, its request with it.
  Client queued(server.port());
  queued.send("GET /queued HTTP/1.1\r\nHost: x\r\n\r\n");
  server.stop();
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();

  for (auto [client, body] : {std::pair{&slow, "GET /slow"}, std::pair{&queued, "GET /queued"}}) {
    EXPECT_EQ(client->receive().body(), body);
    boost::system::error_code ec;
    EXPECT_EQ(client->read_to_end(ec), "") << body;
    EXPECT_EQ(ec, asio::error::eof) << body;
  }
  runner.join();
  EXPECT_EQ(result, "");
}

// A stop never lets a request be handled whose answer cannot be sent: every request the
// handler saw got its answer, though clients kept sending on their connections while it came.
TEST(HttpServerStop, EveryHandledRequestIsAnswered) {
  std::atomic<int> handled = 0;
  HttpServer server(
      [&](const Request& request, const std::string&) {
        ++handled;
        return echo(request);
      },
      {.threads = 2, .header_timeout = 2s, .idle_timeout = 2s, .stop_grace = 2s});
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::thread runner([&] { server.run(); });
  auto port = server.port();

  std::atomic<int> answered = 0;
  std::atomic<bool> go = false;
  std::vector<std::thread> clients;
  for (int i = 0; i < 40; ++i) {
    clients.emplace_back([&] {
      try {
        Client client(port);
        while (true) {
          client.send("GET /again HTTP/1.1\r\nHost: x\r\n\r\n");
          auto answer = client.receive();
          ++answered;
          go = true;
          if (!answer.keep_alive()) return;
        }
      } catch (const std::exception&) {
        // The connection closed between two requests: nothing of the last one was handled.
      }
    });
  }
  while (!go) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  server.stop();
  for (auto& client : clients) client.join();
  runner.join();
  EXPECT_GT(handled.load(), 0);
  EXPECT_EQ(answered.load(), handled.load());
}

// Two servers asked for one port at the same moment: one listens, the other fails, every
// time; both listening would split the requests between them.
TEST(HttpServerListen, TwoServersNeverShareAPort) {
  for (int round = 0; round < 100; ++round) {
    auto port = test_support::free_port();
    std::string address = "127.0.0.1:" + std::to_string(port);
    HttpServer first(echo, {.threads = 2});
    HttpServer second(echo, {.threads = 2});
    std::string first_error, second_error;
    std::atomic<int> ready = 0;
    auto listen = [&](HttpServer& server, std::string& error) {
      ++ready;
      while (ready < 2) {
      }
      error = server.listen(address);
    };
    std::thread one([&] { listen(first, first_error); });
    listen(second, second_error);
    one.join();
    EXPECT_NE(first_error.empty(), second_error.empty()) << "round " << round;
    auto error = first_error.empty() ? second_error : first_error;
    EXPECT_THAT(error, HasSubstr("address already in use"));
    first.stop();
    second.stop();
    if (first_error.empty()) first.run();
    if (second_error.empty()) second.run();
    if (first_error.empty() == second_error.empty()) break;
  }
}

TEST(HttpServerListen, ParsesAddresses) {
  HttpServer server(echo);
  EXPECT_EQ(server.listen("8000"), "listen tcp: address 8000: missing port in address");
  EXPECT_EQ(server.listen("127.0.0.1:99999"), "listen tcp: address 127.0.0.1:99999: invalid port");
  EXPECT_EQ(server.listen("[::1"), "listen tcp: address [::1: missing ']' in address");
  EXPECT_EQ(server.listen("a:b:1"), "listen tcp: address a:b:1: too many colons in address");
  EXPECT_EQ(server.port(), 0);

  ASSERT_EQ(server.listen("localhost:0"), "");
  EXPECT_NE(server.port(), 0);
  server.stop();
  EXPECT_EQ(server.run(), "");
}

TEST(HttpServerRun, ServesUntilStoppedFromAnotherThread) {
  HttpServer server(echo, {4, 1s, 1s});
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::atomic<bool> returned = false;
  std::string result = "(still running)";
  std::thread runner([&] {
    result = server.run();
    returned = true;
  });
  Client client(server.port());
  client.send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /x");
  EXPECT_FALSE(returned);
  server.stop();
  runner.join();
  EXPECT_EQ(result, "");
}

// The framing rules that keep one request from being read as two: each case is answered 400
// once and the connection closed, so whatever follows is never served.
TEST_F(HttpServerTest, RefusesRequestsThatCouldBeReadTwoWays) {
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string cases[] = {
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
      "GET / HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n",
      "GET / HTTP/1.0\r\nHost: x\r\nHost: y\r\n\r\n",
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request);
    Client client(port());
    client.send(request + smuggled);
    boost::system::error_code ec;
    auto answer = client.read_to_end(ec);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_THAT(answer, testing::Not(HasSubstr("smuggled")));
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second answer";
  }
}

// Each request alone on a connection of its own is answered 200 with the body the handler echoes;
// then `pair`, two requests sent at once on one connection, gets both answers in order.
void expect_each_answered(unsigned short port,
                          std::initializer_list<std::pair<std::string, std::string>> cases,
                          const std::string& pair) {
  for (const auto& [request, body] : cases) {
    SCOPED_TRACE(request);
    Client client(port);
    client.send(request);
    auto answer = client.receive();
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(answer.body(), body);
  }
  Client client(port);
  client.send(pair);
  EXPECT_EQ(client.receive().body(), "GET /a");
  EXPECT_EQ(client.receive().body(), "GET /b");
}

TEST_F(HttpServerTest, TakesHttp10WithoutHostAndSkipsEmptyLinesBeforeARequest) {
  expect_each_answered(port(),
                       {
                           {"GET /old HTTP/1.0\r\n\r\n", "GET /old"},
                           {"\r\n\r\nGET /late HTTP/1.1\r\nHost: x\r\n\r\n", "GET /late"},
                       },
                       // Between two requests on one connection too.
                       "GET /a HTTP/1.1\r\nHost: x\r\n\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
}

// As nginx reads them: a line may end with a line feed alone, in the request line, the fields
// and the empty line, mixed with CRLF; a body and a next request follow as usual.
TEST_F(HttpServerTest, ReadsLinesEndedByALineFeedAlone) {
  expect_each_answered(
      port(),
      {
          {"GET /lf HTTP/1.1\nHost: x\n\n", "GET /lf"},
          {"GET /mixed HTTP/1.1\r\nHost: x\nAccept: */*\r\n\n", "GET /mixed"},
          {"GET /last HTTP/1.1\nHost: x\n\r\n", "GET /last"},
          {"GET /old HTTP/1.0\n\n", "GET /old"},
          {"POST /body HTTP/1.1\nHost: x\nContent-Length: 4\n\nabcd", "POST /body abcd"},
      },
      "GET /a HTTP/1.1\nHost: x\n\nGET /b HTTP/1.1\nHost: x\n\n");
}

// A body whose announced length cannot be held: the allocation fails inside that connection's
// read, which must cost the connection and nothing else.
TEST_F(HttpServerTest, AFailureInsideOneConnectionClosesOnlyThatOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer stops the program at an allocation this large instead of "
                  "throwing std::bad_alloc";
#endif
  halt();
  start({2, 1s, 1s, std::size_t{1} << 46});
  testing::internal::CaptureStderr();
  {
    Client greedy(port());
    greedy.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 35184372088832\r\n\r\nx");
    EXPECT_TRUE(greedy.closed_by_server());
  }
  Client client(port());
  client.send("GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /after");
  // The failing thread closes the connection while unwinding and logs only after; once run()
  // has returned, every thread's line is written.
  halt();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("http: connection dropped: "));
}

TEST_F(HttpServerTest, StreamsABodyInPiecesWithItsLengthOrChunked) {
  halt();
  struct Counting : BodyStream {
    explicit Counting(std::size_t length) : left(length), total(length) {}
    std::size_t read(char* out, std::size_t capacity, std::error_code&) override {
      auto n = std::min(capacity, left);
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (total - left + i) % 26);
      left -= n;
      return n;
    }
    std::size_t left, total;
  };
  std::string expected;
  for (std::size_t i = 0; i < 200000; ++i) expected += static_cast<char>('a' + i % 26);
  server_.emplace(
      [expected](const Request& request, const std::string&) {
        Answer answer;
        answer.fields = std::make_shared<const std::string>("Content-Type: text/plain\r\n");
        if (request.target() == "/known") {
          answer.set_body(std::make_shared<const std::string>(expected));
        } else {
          answer.set_body(std::make_shared<Counting>(200000));
        }
        return answer;
      },
      HttpServer::Options{2, 1s, 1s});
  ASSERT_EQ(server_->listen("127.0.0.1:0"), "");
  thread_ = std::thread([this] { result_ = server_->run(); });
  for (std::string target : {"/known", "/unknown"}) {
    SCOPED_TRACE(target);
    Client client(port());
    client.send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    auto answer = client.receive();
    EXPECT_EQ(answer.body(), expected);
    EXPECT_EQ(answer.chunked(), target == "/unknown");
    // The connection stays usable after a streamed answer.
    client.send("GET /known HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.receive().body().size(), 200000u);
  }
  Client old(port());
  old.send("GET /unknown HTTP/1.0\r\n\r\n");
  boost::system::error_code ec;
  auto answer = old.read_to_end(ec);
  EXPECT_THAT(answer, HasSubstr("\r\n\r\n" + expected.substr(0, 26)));
  EXPECT_TRUE(answer.ends_with(expected.substr(expected.size() - 26))) << "ended by closing";
}

// A handler that answers "/later..." through a LaterAnswer that the test gives from its own
// thread, and everything else at once. "/later/given" is given before the handler returns.
class HttpServerLaterTest : public HttpServerTest {
 protected:
  void SetUp() override { start_later(30s); }

  // A long idle timeout shows that a connection whose client left ends without waiting for it.
  void start_later(std::chrono::milliseconds idle_timeout) {
    server_.emplace(
        [this](const Request& request, const std::string&) -> Answer {
          if (!request.target().starts_with("/later")) return echo(request);
          auto later = std::make_shared<LaterAnswer>();
          if (request.target() == "/later/given") {
            later->give(echo(request));
            return Answer::given_later(later);
          }
          std::lock_guard lock(mutex_);
          held_.push_back(later);
          held_changed_.notify_all();
          return Answer::given_later(later);
        },
        HttpServer::Options{
            .threads = 2, .header_timeout = 1s, .idle_timeout = idle_timeout, .stop_grace = 300ms});
    ASSERT_EQ(server_->listen("127.0.0.1:0"), "");
    thread_ = std::thread([this] { result_ = server_->run(); });
  }

  // The next answer the handler has left to the test, once it has.
  std::shared_ptr<LaterAnswer> next_held() {
    std::unique_lock lock(mutex_);
    if (!held_changed_.wait_for(lock, 5s, [this] { return !held_.empty(); })) return nullptr;
    auto later = held_.front();
    held_.pop_front();
    return later;
  }

  static Answer text(std::string body) { return body_answer(std::move(body)); }

  // Whether the connection has let go of `later`: only the test's own reference is left.
  static bool let_go(const std::shared_ptr<LaterAnswer>& later) {
    for (int i = 0; i < 500 && later.use_count() > 1; ++i) std::this_thread::sleep_for(10ms);
    return later.use_count() == 1;
  }

  std::mutex mutex_;
  std::condition_variable held_changed_;
  std::deque<std::shared_ptr<LaterAnswer>> held_;
};

TEST_F(HttpServerLaterTest, WritesALaterAnswerGivenFromAnotherThreadAndKeepsTheConnection) {
  Client client(port());
  // Pipelined behind it, the next request waits for the later answer and comes after it.
  client.send("GET /later HTTP/1.1\r\nHost: x\r\n\r\nGET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  auto later = next_held();
  ASSERT_TRUE(later);
  std::thread([later] { later->give(text("given later")); }).join();
  later->give(text("given twice"));  // only the first counts
  auto answer = client.receive();
  EXPECT_EQ(answer.body(), "given later");
  EXPECT_TRUE(answer.keep_alive());
  EXPECT_EQ(client.receive().body(), "GET /next");

  // Given before the handler returned, or after it, on the same connection.
  client.send("GET /later/given HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "GET /later/given");
  client.send("GET /later HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  next_held()->give(text("last"));
  auto last = client.receive();
  EXPECT_EQ(last.body(), "last");
  EXPECT_FALSE(last.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(HttpServerLaterTest, DropsALaterAnswerWhoseClientLeftOrWhoseServerStopped) {
  std::shared_ptr<LaterAnswer> left;
  {
    Client client(port());
    client.send("GET /later HTTP/1.1\r\nHost: x\r\n\r\n");
    left = next_held();
    ASSERT_TRUE(left);
  }
  // The connection ends when its client leaves, not when the answer comes.
  EXPECT_TRUE(let_go(left));
  left->give(text("too late"));

  // A stop waits its grace for the answer, then closes the connection without it.
  Client waiting(port());
  waiting.send("GET /later HTTP/1.1\r\nHost: x\r\n\r\n");
  auto stopped = next_held();
  ASSERT_TRUE(stopped);
  halt();
  boost::system::error_code ec;
  EXPECT_EQ(waiting.read_to_end(ec), "");
  EXPECT_EQ(ec, asio::error::eof);
  EXPECT_TRUE(let_go(stopped));
  server_.reset();
  stopped->give(text("after the server"));
}

TEST_F(HttpServerLaterTest, SendsALaterAnswerThatComesWhileTheServerStops) {
  Client client(port());
  client.send("GET /later HTTP/1.1\r\nHost: x\r\n\r\n");
  auto later = next_held();
  ASSERT_TRUE(later);
  server_->stop();
  later->give(text("in time"));
  EXPECT_EQ(client.receive().body(), "in time");
  boost::system::error_code ec;
  EXPECT_EQ(client.read_to_end(ec), "");
  EXPECT_EQ(ec, asio::error::eof);
  halt();
}

TEST_F(HttpServerLaterTest, AnswersWith503AndClosesWhenALaterAnswerDoesNotComeInTime) {
  halt();
  start_later(500ms);
  Client client(port());
  client.send("GET /later HTTP/1.1\r\nHost: x\r\n\r\n");
  auto later = next_held();
  ASSERT_TRUE(later);
  auto answer = client.receive();
  EXPECT_EQ(answer.result(), http::status::service_unavailable);
  EXPECT_FALSE(answer.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
  later->give(text("too late"));
  // The server goes on.
  Client next(port());
  next.send("GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(next.receive().body(), "GET /after");
}

// The seam for an access log: after each answer, the observer gets its facts, refusals of
// requests that could not be read included.
// An answer from memory is written at once as far as the socket takes it; the rest waits for a
// reader that is slow to come, and the request behind it is answered after it.
TEST(HttpServerRun, SendsABodyLargerThanTheSocketTakesToASlowReaderWhole) {
  const std::string big(8 * 1024 * 1024, 'b');
  Handler handler = [&](const Request& request, const std::string&) -> Answer {
    return body_answer(request.target() == "/big" ? big : "small");
  };
  HttpServer server(handler, {.threads = 1, .header_timeout = 2s, .idle_timeout = 2s});
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::thread runner([&] { server.run(); });
  {
    Client client(server.port());
    client.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\nGET /small HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(100ms);  // the socket fills and the server waits for room
    EXPECT_TRUE(client.receive().body() == big);
    EXPECT_EQ(client.receive().body(), "small");
  }
  server.stop();
  runner.join();
}

// Small answers leave joined to their heads in one buffer of the thread's: one the socket takes
// only in part must keep its rest while the thread answers other connections.
TEST(HttpServerRun, KeepsTheRestOfASmallAnswerTheSocketTookInPart) {
  constexpr int requests = 600;  // some 7 MB an answer, more than the sockets hold
  Handler handler = [](const Request& request, const std::string&) -> Answer {
    return body_answer(std::string(12 * 1024, request.target().back()));
  };
  HttpServer server(handler, {.threads = 1, .header_timeout = 5s, .idle_timeout = 5s});
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::thread runner([&] { server.run(); });
  {
    Client first(server.port());
    Client second(server.port());
    std::string to_first, to_second;
    for (int i = 0; i < requests; ++i) {
      to_first += "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
      to_second += "GET /b HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    first.send(to_first);
    second.send(to_second);
    std::this_thread::sleep_for(100ms);  // both sockets fill; the server waits on both
    for (int i = 0; i < requests; ++i) {
      ASSERT_EQ(first.receive().body(), std::string(12 * 1024, 'a')) << "answer " << i;
      ASSERT_EQ(second.receive().body(), std::string(12 * 1024, 'b')) << "answer " << i;
    }
  }
  server.stop();
  runner.join();
}

TEST(HttpServerRun, TellsTheObserverOfEachAnswerSent) {
  std::mutex mutex;
  std::vector<std::string> seen;
  HttpServer::Options options{.threads = 1, .header_timeout = 1s, .idle_timeout = 1s};
  options.observer = [&](const SentAnswer& sent) {
    std::lock_guard lock(mutex);
    seen.push_back(std::string(sent.peer) + " " + std::string(sent.method) + " " +
                   std::string(sent.target) + " " + std::to_string(sent.version) + " " +
                   std::to_string(sent.status) + " " + std::to_string(sent.body_bytes) + " " +
                   (sent.completed ? "whole" : "cut") + " [" + std::string(sent.referer) + "] [" +
                   std::string(sent.user_agent) + "]");
  };
  HttpServer server(echo, options);
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::thread runner([&] { server.run(); });
  {
    Client client(server.port());
    client.send("GET /a?b HTTP/1.1\r\nHost: x\r\nReferer: http://r/\r\nUser-Agent: ua 1\r\n\r\n");
    EXPECT_EQ(client.receive().body(), "GET /a?b");
    client.send("HEAD /h HTTP/1.0\r\n\r\n");
    client.receive(true);
  }
  {
    Client client(server.port());
    client.send("NOT A REQUEST\r\n\r\n");
    EXPECT_TRUE(client.closed_by_server());
  }
  server.stop();
  runner.join();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "127.0.0.1 GET /a?b 11 200 8 whole [http://r/] [ua 1]",
                      "127.0.0.1 HEAD /h 10 200 0 whole [] []",
                      "127.0.0.1   11 400 16 whole [] []",
                  }));
}

// The handler is told the peer's address, IPv4 peers of a dual-stack socket in their IPv4 form.
TEST(HttpServerRun, TellsTheHandlerWhoAsks) {
  HttpServer server(
      [](const Request&, const std::string& client) -> Answer { return body_answer(client); },
      {2, 1s, 1s});
  ASSERT_EQ(server.listen(":0"), "");
  std::thread runner([&] { server.run(); });
  Client client(server.port());
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().body(), "127.0.0.1");
  server.stop();
  runner.join();
}

// A stop may come from a signal before the threads run, or from another thread while run()
// starts: either way run() returns and the port is closed.
TEST(HttpServerRun, AStopBeforeOrDuringTheStartIsNotLost) {
  {
    HttpServer server(echo, {2, 1s, 1s});
    ASSERT_EQ(server.listen("127.0.0.1:0"), "");
    auto port = server.port();
    ::raise(SIGTERM);
    EXPECT_EQ(server.run(), "");
    EXPECT_TRUE(connect_error(port)) << "still listening after the signal";
  }
  for (int attempt = 0; attempt < 50; ++attempt) {
    HttpServer server(echo, {3, 1s, 1s});
    ASSERT_EQ(server.listen("127.0.0.1:0"), "");
    std::atomic<bool> returned = false;
    std::thread runner([&] {
      server.run();
      returned = true;
    });
    server.stop();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!returned && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(returned) << "attempt " << attempt;
    if (!returned) std::abort();  // a runner that never returns cannot be joined
    runner.join();
  }
}

// SIGHUP is the usual request to reopen log files: the hook runs at each one, the server
// serves on, and one that comes while the server stops or after it stopped ends nothing.
TEST(HttpServerRun, EachHangUpCallsItsHookAndEndsNothing) {
  std::atomic<int> hang_ups = 0;
  HttpServer::Options options{2, 1s, 1s};
  options.on_hang_up = [&] { ++hang_ups; };
  HttpServer server(echo, options);
  ASSERT_EQ(server.listen("127.0.0.1:0"), "");
  std::thread runner([&] { server.run(); });
  for (int signal = 1; signal <= 3; ++signal) {
    ::raise(SIGHUP);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (hang_ups < signal && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(hang_ups, signal);
  }
  Client client(server.port());
  client.send("GET /still HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.receive().result(), http::status::ok);
  server.stop();
  ::raise(SIGHUP);
  runner.join();
  ::raise(SIGHUP);
}

TEST(ErrorLog, WritesOneLineBehindTheLocalTime) {
  testing::internal::CaptureStderr();
  log_error("listen tcp :8000: bind: address already in use");
  auto line = testing::internal::GetCapturedStderr();
  EXPECT_THAT(line, testing::MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                          "listen tcp :8000: bind: address already in use\n"));
}

}  // namespace
