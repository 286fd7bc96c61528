#pragma once

// The real orbelune-api program for the tests that run it: started on a free loopback port with
// the settings a test gives, asked over real connections, and stopped whatever the test does.

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entity/comment.h"
#include "tests/api/api_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

namespace api_process {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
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

  std::string output() const { return test_support::read_file(error_file()); }

 private:
  static inline int runs_ = 0;
};

// Starts the program on a free loopback port and waits until it accepts connections.
inline std::unique_ptr<ApiProcess> start_api(const fs::path& directory, Settings settings,
                                             unsigned short& port) {
  return test_support::start_on_free_port(port, "the API", [&](unsigned short candidate) {
    settings["ORBELUNE_API_ADDRESS"] = "127.0.0.1:" + std::to_string(candidate);
    return std::make_unique<ApiProcess>(directory, settings);
  });
}

inline Answer exchange(unsigned short port, http::verb method, std::string_view target,
                       std::string body = "",
                       const std::vector<std::pair<std::string, std::string>>& fields = {}) {
  asio::io_context io;
  auto socket = test_support::connect_to_loopback(io, port);
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "close");
  for (const auto& [name, value] : fields) request.insert(name, value);
  // As the site's pages post, unless the test sends a type of its own.
  if (method == http::verb::post && request.count(http::field::content_type) == 0) {
    request.set(http::field::content_type, "application/json");
  }
  request.body() = std::move(body);
  request.prepare_payload();
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.skip(method == http::verb::head);  // the length of a GET's body, but none follows
  http::read(socket, buffer, parser);
  return parser.release();
}

inline std::string comment_json(const std::string& name, const std::string& message) {
  return R"({"name":")" + name + R"(","message":")" + message + R"("})";
}

// The messages GET /comment lists now, in its order.
inline std::vector<std::string> messages(unsigned short port) {
  auto decoded =
      orbelune::entity::decode_comments(exchange(port, http::verb::get, "/comment").body());
  if (!decoded) throw std::runtime_error(decoded.error());
  std::vector<std::string> out;
  for (const auto& comment : *decoded) out.push_back(comment.Message);
  return out;
}

}  // namespace api_process
