#pragma once

// The site handler over a static folder of two files, with a file beside the folder that no
// answer may ever show, and raw request bytes read by Beast's own parser as the server does.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "pwa/router.h"
#include "pwa/server/http/http.h"
#include "pwa/server/site.h"

namespace fuzz {

namespace fs = std::filesystem;

inline constexpr std::string_view secret = "outside-the-static-folder-7f3a";

struct SiteFixture {
  fs::path root;
  pwa::Router router;
  std::optional<pwa::server::Site> site;

  SiteFixture() {
    std::string pattern = (fs::temp_directory_path() / "orbelune-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "web" / "sub");
    write(root / "web" / "style.css", "body{}");
    write(root / "web" / "sub" / "page.txt", "inside");
    write(root / "secret.txt", std::string(secret));
    pwa::server::Shell shell;
    shell.version = "fuzz";
    site.emplace(router, shell, root / "web");
  }
  ~SiteFixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
};

// The request that `head` (request line and fields, without the blank line) stands for, or
// nothing when the server's parser would refuse it.
inline std::optional<pwa::server::Request> parse_request(std::string_view head) {
  namespace http = pwa::server::http;
  http::request_parser<http::string_body> parser;
  parser.eager(true);
  std::string bytes(head);
  bytes += "\r\n\r\n";
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(bytes), ec);
  if (ec || !parser.is_done()) return std::nullopt;
  return parser.release();
}

}  // namespace fuzz
