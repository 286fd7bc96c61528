// The real program, started the way a host starts it: in a working folder holding "web", with
// its settings in the environment, talked to over loopback connections.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "pwa/server/encoding/compression.h"
#include "pwa/server/encoding/precompressed.h"
#include "pwa/server/files/site_address_files.h"
#include "tests/support/child_process.h"
#include "tests/support/decompressed.h"
#include "tests/support/loopback_client.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using test_support::program_patience;
using test_support::read_file;
using test_support::write_file;
using testing::HasSubstr;
using testing::StartsWith;

using Response = http::response<http::string_body>;

// The real static folder of the source tree. Tests read their expected bytes from it, so they
// follow its content when it changes.
const fs::path source_web = fs::path(ORBELUNE_SOURCE_DIR) / "web";
constexpr std::string_view not_found_body = "404 page not found\n";
const std::regex version_pattern("[0-9a-f]{40}");
// The same 40 hex digits as a version, inside the double quotes that belong to an entity tag. Both
// patterns are used with regex_match, so nothing may stand before or after.
const std::regex etag_pattern("\"[0-9a-f]{40}\"");

using test_support::free_port;
using test_support::HeldPort;

using Settings = std::map<std::string, std::string>;

// One run of the program. Whatever happens in the test, the process is killed and reaped when
// this goes away.
class ServerProcess : public test_support::ChildProcess {
 public:
  // The three names are dropped so that values set in the tester's own shell do not decide a run;
  // a test that wants one passes it in settings. The error file carries a running number,
  // stderr-1.txt, stderr-2.txt and so on, so several runs in one folder keep their output apart.
  ServerProcess(const fs::path& directory, const Settings& settings)
      : ChildProcess({.program = ORBELUNE_SERVER_BINARY,
                      .folder = directory,
                      .drop_names = {"GEN_STATIC_SITE", "ORBELUNE_ADDRESS", "API_URL"},
                      .set = settings,
                      .error_file = directory / ("stderr-" + std::to_string(++runs_) + ".txt")}) {}

  std::string standard_error() const { return read_file(error_file()); }

 private:
  // Shared by the runs of the whole test program, and raised before use, so the first run gets 1.
  static inline int runs_ = 0;
};

// Starts the program serving on a free loopback port and waits until it accepts connections.
std::unique_ptr<ServerProcess> start_serving(const fs::path& directory, Settings settings,
                                             unsigned short& port) {
  // The port that worked is left in `port`. The result is null when no start succeeded, so callers
  // assert on it before they use the server.
  return test_support::start_on_free_port(port, "the server", [&](unsigned short candidate) {
    // `settings` was taken by value, so the address is written into this function's own copy and a
    // further candidate simply overwrites the one before.
    settings["ORBELUNE_ADDRESS"] = "127.0.0.1:" + std::to_string(candidate);
    return std::make_unique<ServerProcess>(directory, settings);
  });
}

// One request on its own connection; gives up after a few seconds instead of hanging.
Response fetch(unsigned short port, std::string_view target,
               const std::vector<std::pair<std::string, std::string>>& fields = {}) {
  asio::io_context io;
  auto socket = test_support::connect_to_loopback(io, port);

  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // The server is asked to close after its answer, as each call uses its connection for one
  // request only.
  request.set(http::field::connection, "close");
  // insert keeps fields of the same name side by side where set would replace them. The encoding
  // test needs this to send "br" and "deflate" as two Accept-Encoding fields.
  for (const auto& [name, value] : fields) request.insert(name, value);
  http::write(socket, request);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Beast's default limit for a response body is below the 48 MiB file that the streaming test
  // fetches, and reading would end with an error there. Raise this too if that file grows past 64
  // MiB.
  parser.body_limit(64 * 1024 * 1024);
  http::read(socket, buffer, parser);
  return parser.release();
}

// `bytes` sent as they are on a connection of their own, and everything the server says until
// it closes the connection (or a few seconds pass).
std::string raw_exchange(unsigned short port, std::string_view bytes) {
  asio::io_context io;
  auto socket = test_support::connect_to_loopback(io, port);
  asio::write(socket, asio::buffer(bytes.data(), bytes.size()));
  std::string answer;
  char chunk[4096];
  // With an error code given, read_some does not throw: at the end of the connection or on a
  // timeout it sets ec and returns 0 bytes. The loop then stops and what came before is returned,
  // so a cut-off answer shows up as a short string.
  boost::system::error_code ec;
  while (!ec) answer.append(chunk, socket.read_some(asio::buffer(chunk), ec));
  return answer;
}

// The process's resident memory in KiB, from the kernel's account.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The name with its colon is 6 characters long. stol skips the blanks after it and stops
    // before " kB". Without such a line, or when the process is gone, the result is -1.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Requests whose body could be taken for the next request: each must be refused with 400 and
// the connection closed before anything after it is read.
void expect_smuggling_refused(unsigned short port) {
  // In none of these is chunked the final coding, so the end of the body cannot be told. A server
  // that ignored the field would take "GET /smuggled" for a second request.
  for (std::string coding : {"gzip", "identity", "chunked, identity"}) {
    SCOPED_TRACE(coding);
    auto answer = raw_exchange(port, "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + coding +
                                         "\r\n\r\nGET /smuggled HTTP/1.1\r\n" + "Host: x\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 400 "));
    // The search starts at 1 to pass over the status line at the start. A second one further on
    // would mean that the bytes after the first request were answered.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
  }
}

// Names relative to a root, files and folders apart. Being sets, two trees compare equal whatever
// order the file system lists them in.
struct Tree {
  std::set<std::string> files;
  std::set<std::string> folders;
};

Tree tree_of(const fs::path& root) {
  Tree tree;
  // A missing folder gives an empty tree; the iterator below would throw on it.
  if (!fs::is_directory(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    auto name = fs::relative(entry.path(), root).string();
    (entry.is_directory() ? tree.folders : tree.files).insert(name);
  }
  return tree;
}

// The static folder `web` as its copy under "web/" holds it: every file, and the forms of those
// that gain from them.
Tree web_copy_of(const fs::path& web) {
  // Computes what should be there from the source folder and the server's own rule for which names
  // gain from compression. For example, blocks/posts/hello-world.html gives three names under
  // "web/": itself, with ".gz" and with ".br".
  Tree tree;
  tree.folders.insert("web");
  for (const auto& entry : fs::recursive_directory_iterator(web)) {
    auto name = "web/" + fs::relative(entry.path(), web).string();
    if (entry.is_directory()) {
      tree.folders.insert(name);
      continue;
    }
    // Compressed forms that already lie in the folder are not files of their own here. Whether a
    // form is expected follows from the plain file's name alone.
    if (name.ends_with(".gz") || name.ends_with(".br")) continue;
    tree.files.insert(name);
    if (pwa::server::worth_precompressing(name)) {
      for (auto suffix : {".gz", ".br"}) tree.files.insert(name + suffix);
    }
  }
  return tree;
}

// Each file of the copy with its gzip and brotli forms beside it, and the static folder's.
const std::set<std::string> static_copy_files = [] {
  // Runs while the test program starts up, before any test. It relies on source_web being defined
  // above it in the same file, since such values are set in order of definition.
  std::set<std::string> files = web_copy_of(source_web).files;
  // The 14 files at the root of the copy, each in three forms, which makes 42 names on top of
  // those under "web/". A new route or root resource has to be added here, or every check of the
  // complete copy fails.
  for (std::string name :
       {"index.html", "about.html", "galaxies.html", "undertale.html", "blog.html", "music.html",
        "app.js", "app-worker.js", "app-runtime.js", "manifest.webmanifest", "app.css",
        "robots.txt", "sitemap.xml", "ads.txt"}) {
    for (auto suffix : {"", ".gz", ".br"}) files.insert(name + suffix);
  }
  return files;
}();

// The pattern must have a capture group, whose text is returned. "(none)" can never pass
// version_pattern, so a missing version is caught there.
std::string first_match(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return "(none)";
  return match[1];
}

// The versions that the loader script and the worker of a static copy carry.
std::pair<std::string, std::string> versions_of(const fs::path& copy) {
  // The raw strings use the delimiter "re" because both patterns contain a parenthesis followed by
  // a quote, which would end a plain raw string early.
  static const std::regex loader(R"re(version: "([0-9a-f]{40})")re");
  static const std::regex worker(R"re(const cacheName = "app-([0-9a-f]{40})";)re");
  return {first_match(read_file(copy / "app.js"), loader),
          first_match(read_file(copy / "app-worker.js"), worker)};
}

class ServerProcessTest : public testing::Test {
 protected:
  // A link, not a copy: the program sees the real files at no cost. Tests of this fixture must not
  // write below folder_/web, since that would change the source tree; those that need files of
  // their own use a separate folder.
  ServerProcessTest() { fs::create_directory_symlink(source_web, folder_ / "web"); }

  fs::path copy() const { return folder_ / "staticsite"; }

  // Writes the static copy and exits, as GEN_STATIC_SITE=true asks; returns the exit code.
  int generate() {
    // The address is a free port even though the program should exit without serving, so a run
    // that does serve by mistake gets in nobody's way and is reported as still running.
    ServerProcess process(folder_.path(),
                          {{"GEN_STATIC_SITE", "true"},
                           {"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(free_port())}});
    auto code = process.wait_for_exit(program_patience);
    EXPECT_TRUE(code.has_value()) << "still running with GEN_STATIC_SITE=true";
    // A successful run says nothing at all on standard error.
    EXPECT_EQ(process.standard_error(), "");
    // -1 stands for a program that did not exit in time, so it fails the callers' comparison with
    // 0.
    return code.value_or(-1);
  }

  // Compares whole sets, so a file too many fails as surely as a missing one. The only folders
  // allowed are "web" and those below it.
  void expect_complete_copy() {
    auto tree = tree_of(copy());
    EXPECT_EQ(tree.files, static_copy_files);
    EXPECT_EQ(tree.folders, web_copy_of(source_web).folders);
  }

  test_support::TempFolder folder_{"server-process-test"};
};

TEST_F(ServerProcessTest, ServesTheSitesRoutesAndShellResources) {
  unsigned short port = 0;
  auto server = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(server);

  for (auto route : {"/", "/about", "/galaxies", "/undertale", "/blog", "/music"}) {
    SCOPED_TRACE(route);
    auto response = fetch(port, route);
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(response[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_THAT(response.body(),
                StartsWith("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">"));
    EXPECT_THAT(response.body(), HasSubstr("<div id=\"app-pre-render\">"));
  }
  // Routes match exactly: a trailing slash or a capital letter is another address. Folders are not
  // listed, and neither plain nor percent-encoded dots lead out of "web". fetch sends the target
  // as written, so the dots do reach the server.
  for (auto missing : {"/about/", "/About", "/nothing-here", "/web/", "/web/../src/main.cpp",
                       "/web/%2e%2e/CMakeLists.txt", "/web/static"}) {
    SCOPED_TRACE(missing);
    auto response = fetch(port, missing);
    EXPECT_EQ(response.result(), http::status::not_found);
    EXPECT_EQ(response.body(), not_found_body);
  }

  struct Case {
    std::string target;
    // An empty type means that the type is not checked for this target.
    std::string content_type;
    std::string file;  // in the static folder; "" for a generated resource
  };
  const Case cases[] = {
      {"/app.js", "text/javascript; charset=utf-8", ""},
      {"/orbelune.js", "text/javascript; charset=utf-8", ""},
      {"/app-worker.js", "text/javascript; charset=utf-8", ""},
      {"/manifest.webmanifest", "application/manifest+json", ""},
      {"/manifest.json", "application/manifest+json", ""},
      {"/app.css", "text/css; charset=utf-8", ""},
      {"/app.wasm", "application/wasm", "app.wasm"},
      {"/orbelune.wasm", "application/wasm", "app.wasm"},
      {"/app-runtime.js", "text/javascript; charset=utf-8", "app-runtime.js"},
      {"/robots.txt", "", "robots.txt"},
      {"/sitemap.xml", "", "sitemap.xml"},
      {"/ads.txt", "", "ads.txt"},
      {"/web/static/style.css", "text/css; charset=utf-8", "static/style.css"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto response = fetch(port, c.target);
    EXPECT_EQ(response.result(), http::status::ok);
    if (!c.content_type.empty()) {
      EXPECT_EQ(response[http::field::content_type], c.content_type);
    }
    EXPECT_FALSE(response.body().empty());
    if (!c.file.empty()) {
      auto file = read_file(source_web / c.file);
      // These two name the site at the address it was asked at.
      if (c.target == "/robots.txt" || c.target == "/sitemap.xml") {
        // The expected text comes from the server's own function, applied to the source file with
        // the address this test asked at. The check is therefore that the answer went through it,
        // not how the function rewrites.
        file = pwa::server::with_site_address(c.target, file,
                                              "http://127.0.0.1:" + std::to_string(port));
      }
      EXPECT_EQ(response.body(), file);
    }
    EXPECT_EQ(response[http::field::cache_control], "no-cache");
    EXPECT_TRUE(std::regex_match(std::string(response[http::field::etag]), etag_pattern));
  }
  // The second name is an alias: both must give the same bytes, not just the same type.
  EXPECT_EQ(fetch(port, "/orbelune.js").body(), fetch(port, "/app.js").body());
  // terminate returns the exit code, so 0 means that the program ended in good order when asked to
  // stop.
  EXPECT_EQ(server->terminate(), 0);
}

TEST_F(ServerProcessTest, CompressesByTheFirstExactEncodingTheClientNames) {
  unsigned short port = 0;
  auto server = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(server);

  // A page, a generated script, a file from disk and a not-found answer, as all four kinds have to
  // follow the same encoding rules.
  const std::string targets[] = {"/", "/app.js", "/web/static/style.css", "/nothing-here"};
  std::map<std::string, std::string> plain;
  // Fetched without Accept-Encoding. Each compressed answer must decode to exactly these bytes.
  for (const auto& target : targets) plain[target] = fetch(port, target).body();

  struct Case {
    std::vector<std::string> accept_encoding;  // one field each
    bool upgrade;
    std::string expected;  // "" for an uncompressed answer
  };
  // The rule behind the table: "br" wins wherever it is named, otherwise the first of gzip and
  // deflate in the client's order. A name counts only when written exactly, in lower case and
  // without parameters, so "br;q=1.0, deflate" gives deflate and "gzip;q=1.0" alone gives a plain
  // answer. Several fields are read as one list, and "*" chooses nothing. Any request with an
  // Upgrade field is answered uncompressed.
  const Case cases[] = {
      {{}, false, ""},
      {{"gzip"}, false, "gzip"},
      {{"deflate"}, false, "deflate"},
      {{"gzip, deflate"}, false, "gzip"},
      {{"deflate, gzip"}, false, "deflate"},
      {{"br, deflate, gzip"}, false, "br"},
      {{"gzip, deflate, br"}, false, "br"},
      {{"br ,  gzip"}, false, "br"},
      {{"br", "deflate"}, false, "br"},
      {{"br;q=1.0, deflate"}, false, "deflate"},
      {{"br;q=0", "gzip"}, false, "gzip"},
      {{"gzip;q=1.0"}, false, ""},
      {{"gzip; q=1.0"}, false, ""},
      {{"gzip;q=1.0, deflate"}, false, "deflate"},
      {{"GZIP"}, false, ""},
      {{"Deflate"}, false, ""},
      {{"x-gzip"}, false, ""},
      {{"identity"}, false, ""},
      {{"*"}, false, ""},
      {{"br"}, false, "br"},
      {{"Br"}, false, ""},
      {{""}, false, ""},
      {{"gzip"}, true, ""},
      {{"br"}, true, ""},
      {{"deflate, gzip"}, true, ""},
  };
  for (const auto& c : cases) {
    for (const auto& target : targets) {
      std::vector<std::pair<std::string, std::string>> fields;
      std::string label = target;
      for (const auto& value : c.accept_encoding) {
        fields.emplace_back("Accept-Encoding", value);
        label += " [" + value + "]";
      }
      if (c.upgrade) {
        fields.emplace_back("Upgrade", "websocket");
        label += " with Upgrade";
      }
      SCOPED_TRACE(label);
      auto response = fetch(port, target, fields);
      // Expected on plain answers too: a cache must know that another client could get a different
      // form of the same address.
      EXPECT_EQ(response[http::field::vary], "Accept-Encoding");
      EXPECT_EQ(response.count("X-Pwa-Cache-Key"), 0u);
      EXPECT_EQ(response[http::field::content_encoding], c.expected);
      std::optional<std::string> body = response.body();
      if (c.expected == "gzip") {
        // The two bytes that open every gzip stream.
        EXPECT_TRUE(response.body().starts_with("\x1f\x8b"));
        // These are zlib's window bits: 15 is the largest window, 16 added to it expects a gzip
        // wrapper, 15 alone a zlib header, and -15 a bare stream with neither.
        body = test_support::inflate_bytes(response.body(), 16 + 15);
      } else if (c.expected == "deflate") {
        // Raw DEFLATE: neither a zlib stream nor gzip, and readable as a bare stream.
        EXPECT_FALSE(test_support::inflate_bytes(response.body(), 15).has_value())
            << "a zlib header came along";
        body = test_support::inflate_bytes(response.body(), -15);
      } else if (c.expected == "br") {
        body = test_support::brotli_decompressed(response.body());
      }
      // The decoders return no value for a broken or unfinished stream. Without this stop, the
      // comparison below would read an empty optional.
      ASSERT_TRUE(body.has_value()) << "the body is no complete " << c.expected << " stream";
      EXPECT_EQ(*body, plain[target]);
    }
  }
  EXPECT_EQ(server->terminate(), 0);
}

TEST_F(ServerProcessTest, TheETagHoldsForOneStartOnly) {
  unsigned short port = 0;
  auto first = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(first);
  auto page = fetch(port, "/");
  std::string tag(page[http::field::etag]);
  ASSERT_TRUE(std::regex_match(tag, etag_pattern)) << tag;
  EXPECT_EQ(page[http::field::cache_control], "no-cache");

  // The tag came from "/", yet it is expected to hold for a script, a stylesheet and even a
  // missing page. It names the start of the program, not the content of one address.
  for (auto target : {"/", "/app.js", "/nothing-here", "/web/static/style.css"}) {
    for (auto encoding : {"", "gzip", "deflate"}) {
      SCOPED_TRACE(std::string(target) + " " + encoding);
      auto response = fetch(port, target, {{"If-None-Match", tag}, {"Accept-Encoding", encoding}});
      // A matching tag is answered before the status of the address matters, so "/nothing-here"
      // gives 304 here and not 404.
      EXPECT_EQ(response.result(), http::status::not_modified);
      EXPECT_EQ(response.body(), "");
      EXPECT_EQ(response[http::field::etag], tag);
    }
  }
  EXPECT_EQ(first->terminate(), 0);

  // Same folder, same files: only the start is new, so a changed tag cannot come from changed
  // content.
  auto second = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(second);
  auto again = fetch(port, "/", {{"If-None-Match", tag}});
  EXPECT_EQ(again.result(), http::status::ok);
  // The same document, but for the new address.
  EXPECT_THAT(again.body(), HasSubstr("<meta property=\"og:url\" content=\"http://127.0.0.1:" +
                                      std::to_string(port) + "/\">"));
  // The two starts may have different ports, and the page contains its own address. Replacing
  // every address with one word leaves only true differences between the documents.
  static const std::regex address(R"(http://127\.0\.0\.1:\d+/)");
  EXPECT_EQ(std::regex_replace(again.body(), address, "(address)"),
            std::regex_replace(page.body(), address, "(address)"));
  std::string new_tag(again[http::field::etag]);
  EXPECT_TRUE(std::regex_match(new_tag, etag_pattern)) << new_tag;
  EXPECT_NE(new_tag, tag);
  // The new start accepts its own tag, so the 200 above came from the old tag and not from tags
  // being ignored.
  EXPECT_EQ(fetch(port, "/", {{"If-None-Match", new_tag}}).result(), http::status::not_modified);
  EXPECT_EQ(second->terminate(), 0);
}

TEST_F(ServerProcessTest, GenStaticSiteTrueWritesTheCopyAndExits) {
  ASSERT_EQ(generate(), 0);
  expect_complete_copy();
  // Compares the bytes, since the check of the complete copy looks at names only.
  EXPECT_EQ(read_file(copy() / "web" / "app.wasm"), read_file(source_web / "app.wasm"));

  for (auto page : {"index.html", "about.html", "music.html"}) {
    EXPECT_THAT(read_file(copy() / page),
                StartsWith("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">"))
        << page;
  }
  EXPECT_EQ(read_file(copy() / "app-runtime.js"), read_file(source_web / "app-runtime.js"));
  EXPECT_THAT(read_file(copy() / "manifest.webmanifest"), HasSubstr("\"name\":\"Orbelune\""));
  EXPECT_THAT(read_file(copy() / "robots.txt"),
              HasSubstr("Sitemap: http://localhost:8000/sitemap.xml\n"));
  EXPECT_THAT(read_file(copy() / "sitemap.xml"),
              HasSubstr("<loc>http://localhost:8000/about</loc>"));
  // The script that loads the app and the worker that caches it must agree on the version. The
  // loader's is checked against the pattern first, so two missing versions, both "(none)", cannot
  // pass as equal.
  auto [loader, worker] = versions_of(copy());
  EXPECT_TRUE(std::regex_match(loader, version_pattern)) << loader;
  EXPECT_EQ(worker, loader);
}

TEST_F(ServerProcessTest, OtherGenStaticSiteValuesServe) {
  // Only the exact word "true" makes the program exit after copying. Other capitals, a blank at
  // either end, an empty value and no variable at all each leave it serving.
  const std::optional<std::string> values[] = {"TRUE",  "True", "1", "true ",     " true",
                                               "false", "yes",  "",  std::nullopt};
  for (const auto& value : values) {
    SCOPED_TRACE(value ? "\"" + *value + "\"" : "unset");
    // Each turn starts without a copy, so the complete copy found below was written by this start
    // and not left by the one before.
    fs::remove_all(copy());
    Settings settings;
    if (value) settings["GEN_STATIC_SITE"] = *value;
    unsigned short port = 0;
    auto server = start_serving(folder_.path(), settings, port);
    ASSERT_TRUE(server);
    EXPECT_EQ(fetch(port, "/about").result(), http::status::ok);
    // The copy is written at every start, serving or not.
    expect_complete_copy();
    EXPECT_EQ(server->terminate(), 0);
  }
}

TEST_F(ServerProcessTest, EachStartRewritesTheCopyWithItsOwnVersion) {
  ASSERT_EQ(generate(), 0);
  auto first_tree = tree_of(copy());
  // Read now, because the next run overwrites both scripts.
  auto first = versions_of(copy());
  ASSERT_EQ(generate(), 0);
  auto second = versions_of(copy());

  auto second_tree = tree_of(copy());
  EXPECT_EQ(second_tree.files, first_tree.files);
  EXPECT_EQ(second_tree.folders, first_tree.folders);
  EXPECT_TRUE(std::regex_match(second.first, version_pattern)) << second.first;
  EXPECT_EQ(second.first, second.second);
  EXPECT_EQ(first.first, first.second);
  // Nothing in the folder changed between the runs, so the version belongs to the start and not to
  // the content.
  EXPECT_NE(second.first, first.first);
}

TEST_F(ServerProcessTest, TheCopysWebIsTheServedFolderWithTheOwnersContentOverIt) {
  auto content = folder_ / "content";
  // hello-world.html is also in the source folder, so this file has to win over it. new-post.html
  // is not, so it has to be added.
  write_file(content / "blocks" / "posts" / "hello-world.html", "<p>the owner's edit</p>\n");
  write_file(content / "blocks" / "posts" / "new-post.html", "<p>a post of the owner's</p>\n");
  // Put into the copy before the first run, to show that files without a source are removed
  // together with their compressed forms.
  write_file(copy() / "web" / "gone.css", "a file the folder no longer has");
  write_file(copy() / "web" / "gone.css.gz", "its form");
  // A run like generate's, but with the owner's content folder named in the settings.
  auto generate_with_content = [&] {
    ServerProcess process(folder_.path(),
                          {{"GEN_STATIC_SITE", "true"}, {"ORBELUNE_CONTENT", content.string()}});
    return process.wait_for_exit(program_patience).value_or(-1);
  };
  ASSERT_EQ(generate_with_content(), 0);
  auto post = copy() / "web" / "blocks" / "posts" / "hello-world.html";
  EXPECT_EQ(read_file(post), "<p>the owner's edit</p>\n");
  // The forms are decoded as well: a form made from the folder's own version of the post would
  // otherwise go unnoticed beside the right plain file.
  EXPECT_EQ(test_support::inflate_bytes(read_file(post.string() + ".gz"), 16 + 15),
            "<p>the owner's edit</p>\n");
  EXPECT_EQ(test_support::brotli_decompressed(read_file(post.string() + ".br")),
            "<p>the owner's edit</p>\n");
  EXPECT_FALSE(fs::exists(copy() / "web" / "gone.css"));
  EXPECT_FALSE(fs::exists(copy() / "web" / "gone.css.gz"));
  // The expected names are the usual ones plus three for the new post. The edited post adds none,
  // as its name was there already.
  auto files = static_copy_files;
  for (auto suffix : {"", ".gz", ".br"})
    files.insert("web/blocks/posts/new-post.html" + std::string(suffix));
  EXPECT_EQ(tree_of(copy()).files, files);

  // Another start rewrites only what changed, and the forms with it.
  auto unchanged = copy() / "web" / "app.wasm";
  // The times of an untouched file and of its brotli form are noted before the second run and must
  // be the same after it.
  auto unchanged_before = fs::last_write_time(unchanged);
  auto unchanged_form = fs::last_write_time(unchanged.string() + ".br");
  // The new text is also longer, 28 bytes instead of 24, so the edit can be told from the file's
  // size as well as from its time.
  write_file(content / "blocks" / "posts" / "hello-world.html", "<p>edited again, longer</p>\n");
  fs::remove(content / "blocks" / "posts" / "new-post.html");
  ASSERT_EQ(generate_with_content(), 0);
  EXPECT_EQ(read_file(post), "<p>edited again, longer</p>\n");
  EXPECT_EQ(test_support::brotli_decompressed(read_file(post.string() + ".br")),
            "<p>edited again, longer</p>\n");
  // With the owner's post removed, its plain file and both forms have to go, which brings the copy
  // back to the usual set.
  EXPECT_EQ(tree_of(copy()).files, static_copy_files);
  EXPECT_EQ(fs::last_write_time(unchanged), unchanged_before);
  EXPECT_EQ(fs::last_write_time(unchanged.string() + ".br"), unchanged_form);
}

TEST_F(ServerProcessTest, ATakenPortEndsTheProgramWithOneLoggedLine) {
  // Keeps a listening socket open in the test's own process for the whole test, so the program
  // cannot bind the port.
  HeldPort taken;
  ServerProcess process(folder_.path(),
                        {{"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(taken.port())}});
  // Connections to the port succeed, but they reach the test's socket, not the program: a
  // start that took them for the program's would go on talking to someone else.
  EXPECT_TRUE(test_support::listens_on(::getpid(), taken.port()));
  // Must be false although a connection to the port would succeed, because the listener is not the
  // started process.
  EXPECT_FALSE(process.wait_until_accepting(taken.port()));
  auto code = process.wait_for_exit(program_patience);
  ASSERT_TRUE(code.has_value()) << "still running on a taken port";
  EXPECT_EQ(*code, 1);
  auto error = process.standard_error();
  // regex_match has to cover the whole output: one date, one time, a text without line breaks and
  // a final newline. A second logged line fails it.
  EXPECT_TRUE(
      std::regex_match(error, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)")))
      << error;
  // The copy is complete even though serving failed, so it is written before a taken port ends the
  // program.
  expect_complete_copy();
}

// An API_URL that would add a source or a directive to every page's policy ends the start,
// serving or copying, with a line that names it.
TEST_F(ServerProcessTest, AnApiUrlThatIsNoHttpOriginEndsTheStartWithOneLoggedLine) {
  for (std::string gen_static_site : {"", "true"}) {
    // The first value would bring in a directive of its own after the semicolon, the second
    // another source after the blank.
    for (std::string api_url :
         {"https://api.example; script-src *", "https://a.example b.example"}) {
      SCOPED_TRACE(gen_static_site + " " + api_url);
      // Any copy is removed first, so its absence at the end shows that the setting is checked
      // before anything is written. A taken port, in contrast, is only noticed after the copy is
      // made.
      fs::remove_all(copy());
      ServerProcess process(folder_.path(),
                            {{"API_URL", api_url},
                             {"GEN_STATIC_SITE", gen_static_site},
                             {"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(free_port())}});
      auto code = process.wait_for_exit(program_patience);
      ASSERT_TRUE(code.has_value()) << "still running with API_URL " << api_url;
      EXPECT_EQ(*code, 1);
      auto error = process.standard_error();
      EXPECT_TRUE(
          std::regex_match(error, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)")))
          << error;
      // The value is quoted in full, so whoever reads the log can see which setting to correct.
      EXPECT_THAT(error, HasSubstr("API_URL \"" + api_url + "\""));
      EXPECT_FALSE(fs::exists(copy()));
    }
  }
}

// Behind a proxy a request names the proxy's upstream, not the site's address: with
// ORBELUNE_PUBLIC_URL set, everything that names the site names that address; unset, the
// address asked at. One that is not an address of a host alone ends the start.
TEST_F(ServerProcessTest, ThePublicUrlNamesTheServingSitesAddressWhenSet) {
  static const std::regex og_url(R"re(<meta property="og:url" content="([^"]*)")re");
  // The empty value stands for no setting: the variable is present but must behave as if it were
  // not.
  for (std::string public_url : {"", "https://orbelune.example"}) {
    SCOPED_TRACE(public_url);
    unsigned short port = 0;
    auto server = start_serving(folder_.path(), {{"ORBELUNE_PUBLIC_URL", public_url}}, port);
    ASSERT_TRUE(server);
    auto site = public_url.empty() ? "http://127.0.0.1:" + std::to_string(port) : public_url;
    // The query stays part of the page's own address.
    EXPECT_EQ(first_match(fetch(port, "/about?x=1").body(), og_url), site + "/about?x=1");
    // A target in absolute form names an address of its own, which the setting overrides too.
    EXPECT_EQ(first_match(fetch(port, "http://upstream:8000/blog").body(), og_url),
              (public_url.empty() ? "http://upstream:8000" : site) + "/blog");
    EXPECT_THAT(fetch(port, "/robots.txt").body(), HasSubstr("Sitemap: " + site + "/sitemap.xml"));
    EXPECT_THAT(fetch(port, "/sitemap.xml").body(), HasSubstr("<loc>" + site + "/music</loc>"));
  }
  // Refused because of its path, "/site": the setting takes a scheme and a host, nothing after
  // them.
  ServerProcess refused(folder_.path(),
                        {{"ORBELUNE_PUBLIC_URL", "https://orbelune.example/site"},
                         {"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(free_port())}});
  // The exit code is optional, and a program still running gives no value, which does not equal 1
  // either.
  EXPECT_EQ(refused.wait_for_exit(program_patience), 1);
  EXPECT_THAT(refused.standard_error(), HasSubstr("\"https://orbelune.example/site\""));
}

TEST_F(ServerProcessTest, RefusesRequestSmugglingAndMissingOrDoubledHosts) {
  unsigned short port = 0;
  auto server = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(server);
  expect_smuggling_refused(port);
  // HTTP/1.1 requires exactly one Host field. This request has none and the next one has two, and
  // both get 400 although "/about" exists.
  EXPECT_THAT(raw_exchange(port, "GET /about HTTP/1.1\r\n\r\n"), StartsWith("HTTP/1.1 400 "));
  EXPECT_THAT(raw_exchange(port, "GET /about HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"),
              StartsWith("HTTP/1.1 400 "));
  // Two blank lines before the request line are still accepted. The other end of this tolerance is
  // tested in expect_leniency_refused, where 80 such bytes are refused.
  auto late =
      raw_exchange(port, "\r\n\r\nGET /about HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(late, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(late, HasSubstr("content=\"http://a/about\""));
  // A connection's host is parsed once while it stays the same, never trusted once it changes.
  auto changed = raw_exchange(
      port, "GET /about HTTP/1.1\r\nHost: a\r\n\r\nGET /about HTTP/1.1\r\nHost: a b<\r\n\r\n");
  // Both answers are expected on one connection: 200 for the valid host, then 400 for the changed
  // one. An answer reusing the result for "a" would give 200 twice.
  EXPECT_THAT(changed, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(changed, HasSubstr("HTTP/1.1 400 "));
  EXPECT_EQ(server->terminate(), 0);
}

#ifdef ORBELUNE_API_BINARY
// The companion API, started on a free port with its database in `folder`.
std::unique_ptr<test_support::ChildProcess> start_api(const fs::path& folder,
                                                      unsigned short& port) {
  std::unique_ptr<test_support::ChildProcess> api;
  // The port is free when it is looked up but may be taken before the program binds it, so a
  // failed start is tried again with another, three times at most. After that the result is null.
  for (int attempt = 0; attempt < 3 && !api; ++attempt) {
    port = free_port();
    // Every inherited variable with this prefix is dropped, so the tester's own settings for the
    // API play no part. The database lies in the test's folder and goes away with it.
    api = std::make_unique<test_support::ChildProcess>(test_support::ChildSetup{
        .program = ORBELUNE_API_BINARY,
        .folder = folder,
        .drop_prefixes = {"ORBELUNE_API_"},
        .set = {{"ORBELUNE_API_ADDRESS", "127.0.0.1:" + std::to_string(port)},
                {"ORBELUNE_API_DB", (folder / "api.db").string()}},
        .error_file = folder / "api-stderr.txt",
        .output_to_error_file = true});
    // Resetting ends the process that did not come up before the next attempt starts, and leaves
    // the pointer null so that the loop goes on.
    if (!api->wait_until_accepting(port)) api.reset();
  }
  return api;
}

// The companion API is served by the same server core, with the same framing rules.
TEST_F(ServerProcessTest, TheApiRefusesRequestSmugglingToo) {
  unsigned short port = 0;
  auto api = start_api(folder_.path(), port);
  // The program's own output is added to the failure, since a start that failed leaves no other
  // trace.
  ASSERT_TRUE(api) << read_file(folder_ / "api-stderr.txt");
  expect_smuggling_refused(port);
}
#endif

// Requests that a proxy or a cache in front could read another way than the server, or whose
// framing would make the server hold unbounded bytes: each is refused and its connection
// closed, by the site and by the API alike, and the refusal carries the headers every answer
// does.
void expect_leniency_refused(unsigned short port) {
  // The name labels a failure. The status line is only the expected beginning, ending in a blank,
  // so the reason text after the code is left open.
  struct Case {
    std::string name;
    std::string request;
    std::string status_line;
  };
  // The site answers a well-formed POST with 405. Getting 400 or 501 for these shows that the
  // framing is judged before the method or the route.
  const std::string post = "POST /comment HTTP/1.1\r\nHost: x\r\n";
  // The status tells the kinds apart: 400 for a malformed host, line or chunk framing, 501 for a
  // transfer coding the server does not implement, even with chunked after it, and 414 for an
  // overlong request line. The 100000-byte extension and trailer are well formed but for their
  // length, so it is a limit that stops them.
  std::vector<Case> cases = {
      {"two hosts in one field", "GET /about HTTP/1.1\r\nHost: a, b\r\n\r\n", "HTTP/1.1 400 "},
      {"a host that is no host", "GET /about HTTP/1.1\r\nHost: a b<\r\n\r\n", "HTTP/1.1 400 "},
      {"an empty host", "GET /about HTTP/1.1\r\nHost: \r\n\r\n", "HTTP/1.1 400 "},
      {"a folded line", "GET /about HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n more\r\n\r\n",
       "HTTP/1.1 400 "},
      {"a folded transfer coding", post + "Transfer-Encoding:\r\n chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"a coding before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 "},
      {"two transfer-coding fields",
       post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 "},
      {"a long request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 "},
      {"a long chunk extension",
       post + "Transfer-Encoding: chunked\r\n\r\n3;a=" + std::string(100000, 'a') +
           "\r\nabc\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"a long trailer",
       post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: " +
           std::string(100000, 'a') + "\r\n\r\n",
       "HTTP/1.1 400 "},
      {"many blank lines first",
       std::string(40, '\r') + std::string(40, '\n') + "GET /about HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = raw_exchange(port, c.request);
    EXPECT_THAT(answer, StartsWith(c.status_line));
    // The raw text is searched, so the spelling and capitals of the header names count here,
    // unlike in fetch, where lookup ignores case.
    EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(answer, HasSubstr("\r\nX-Content-Type-Options: nosniff\r\n"));
    // There must be no second answer. Only the first 300 characters are printed when there is one.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer.substr(0, 300);
  }
}

TEST_F(ServerProcessTest, RefusesLenientHostsFramingAndUnboundedChunkLines) {
  unsigned short port = 0;
  auto server = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(server);
  expect_leniency_refused(port);
  // Refusing all those requests must have cost only their connections.
  EXPECT_EQ(fetch(port, "/about").result(), http::status::ok) << "the server goes on";
#ifdef ORBELUNE_API_BINARY
  unsigned short api_port = 0;
  auto api = start_api(folder_.path(), api_port);
  ASSERT_TRUE(api) << read_file(folder_ / "api-stderr.txt");
  expect_leniency_refused(api_port);
#endif
}

// Browsers take every answer's type as named and send no full address of the site elsewhere.
TEST_F(ServerProcessTest, EveryAnswerOfTheSiteAndTheApiCarriesTheSecurityHeaders) {
  unsigned short port = 0;
  auto server = start_serving(folder_.path(), {}, port);
  ASSERT_TRUE(server);
  // Each target has its port beside it, so that one loop can ask both programs. The missing pages
  // are listed because error answers must carry the headers too.
  std::vector<std::pair<unsigned short, std::string>> targets = {
      {port, "/"}, {port, "/web/static/style.css"}, {port, "/nothing"}, {port, "/app.js"}};
#ifdef ORBELUNE_API_BINARY
  unsigned short api_port = 0;
  auto api = start_api(folder_.path(), api_port);
  ASSERT_TRUE(api) << read_file(folder_ / "api-stderr.txt");
  targets.insert(targets.end(), {{api_port, "/comment"}, {api_port, "/nothing"}});
#endif
  for (const auto& [to, target] : targets) {
    SCOPED_TRACE(target);
    auto answer = fetch(to, target);
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(answer["Referrer-Policy"], "strict-origin-when-cross-origin");
  }
}

// The site answers GET and HEAD. A HEAD, even of a large file, answers from the file's size
// without reading it; other methods are refused before anything is read from disk.
TEST(ServerProcessMethods, HeadReadsNoFileAndOtherMethodsAreRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory makes the resident-size bound meaningless";
#endif
  // This test writes its own file into "web", so it cannot use the fixture, whose "web" is a link
  // to the source tree.
  test_support::TempFolder folder{"server-head-test"};
  // 30 MiB against an allowed growth of 16 MiB: reading the file even once would break the bound.
  std::string content(30 * 1024 * 1024, 'x');
  write_file(folder / "web" / "big.bin", content);
  unsigned short port = 0;
  auto server = start_serving(folder.path(), {}, port);
  ASSERT_TRUE(server);
  // VmHWM is the highest resident size so far and does not fall when memory is freed, so a file
  // read and dropped between two requests would still show.
  auto peak_kib = [&] {
    std::ifstream status("/proc/" + std::to_string(server->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1L;
  };
  auto peak_before = peak_kib();
  for (int i = 0; i < 8; ++i) {
    for (std::string encoding : {"", "gzip"}) {
      // Sent as raw text because fetch only makes GET requests, and because the exact end of the
      // answer matters here.
      auto answer = raw_exchange(port,
                                 "HEAD /web/big.bin HTTP/1.1\r\nHost: x\r\n"
                                 "Connection: close\r\nAccept-Encoding: " +
                                     encoding + "\r\n\r\n");
      EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
      // The blank line that ends the head must be the last thing sent. A single byte of body would
      // change the ending.
      EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << "no body after the head";
      if (encoding.empty()) {
        // The length is that of the whole file, as a GET would have it, although nothing follows.
        EXPECT_THAT(answer, HasSubstr("\r\nContent-Length: " + std::to_string(content.size())));
      } else {
        EXPECT_THAT(answer, HasSubstr("\r\nContent-Encoding: gzip\r\n"));
      }
    }
  }
  EXPECT_LT(peak_kib() - peak_before, 16 * 1024) << "HEAD read the file into memory";

  for (std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    SCOPED_TRACE(method);
    auto answer = raw_exchange(port, method +
                                         " /web/big.bin HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 405 "));
    EXPECT_THAT(answer, HasSubstr("\r\nAllow: GET, HEAD\r\n"));
  }
  // A method the server does not know gets 501, while known ones that the site does not offer get
  // 405 with the list of those it does.
  EXPECT_THAT(raw_exchange(port, "BREW / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
              StartsWith("HTTP/1.1 501 "));
  EXPECT_EQ(server->terminate(), 0);
}

// Every route used to take a 1 MiB body, reserved in full from the first byte; under a memory
// limit a few hundred such requests ended the whole process.
TEST_F(ServerProcessTest, LargeBodiesUnderAMemoryLimitDoNotStopTheServer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
#endif
  // The limit is in KiB, so 1500000 is about 1.4 GiB of address space. exec lets the server take
  // the shell's place, so the process that is watched and stopped is the server itself. The exit
  // code 125 marks a limit that could not be set.
  auto wrapper = folder_ / "limited.sh";
  write_file(wrapper, "#!/bin/sh\nulimit -v 1500000 || exit 125\nexec '" +
                          std::string(ORBELUNE_SERVER_BINARY) + "'\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  std::unique_ptr<test_support::ChildProcess> server;
  unsigned short port = 0;
  // The attempts are made here and not by start_serving, since that one starts the server directly
  // and not through the script.
  for (int attempt = 0; attempt < 3 && !server; ++attempt) {
    port = free_port();
    server = std::make_unique<test_support::ChildProcess>(
        test_support::ChildSetup{.program = wrapper,
                                 .folder = folder_.path(),
                                 .drop_names = {"GEN_STATIC_SITE", "API_URL"},
                                 .set = {{"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(port)}},
                                 .error_file = folder_ / "limited-stderr.txt"});
    if (!server->wait_until_accepting(port)) server.reset();
  }
  ASSERT_TRUE(server) << read_file(folder_ / "limited-stderr.txt");

  asio::io_context io;
  std::vector<tcp::socket> greedy;
  // Announces a body of 1 MiB but sends one byte of it, so no request here is ever completed.
  const std::string request = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\nx";
  // The sockets stay in the vector until the test ends, so all 600 connections are open on this
  // side while the page below is asked for.
  for (int i = 0; i < 600; ++i) {
    auto& socket = greedy.emplace_back(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(request));
  }
  auto response = fetch(port, "/");
  EXPECT_EQ(response.result(), http::status::ok);
  // No exit status means that the process is still running. A crash under the limit would leave
  // one, and the log is then printed.
  EXPECT_FALSE(server->exit_status().has_value()) << read_file(folder_ / "limited-stderr.txt");
  // The site reads no bodies: such a request is refused at once.
  EXPECT_THAT(raw_exchange(port, request), StartsWith("HTTP/1.1 413 "));
}

// A file whose compressed forms are large goes out as an in-memory file the kernel sends: each
// form still decodes to the file, on every request, and HEAD still sends no body.
TEST(ServerProcessLargeFiles, KeptCompressedFormsDecodeToTheFile) {
  test_support::TempFolder folder{"server-kept-form-test"};
  std::string content;
  // A small generator with a fixed start, so each run makes the same file. The start must not be
  // zero, since shifts and exclusive-ors would then give zero for ever. Varying digits compress
  // badly, which keeps the packed forms large enough for this test.
  std::uint32_t state = 2463534242u;
  for (int i = 0; content.size() < 900u * 1024; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    content += "entry " + std::to_string(state % 100000) + "\n";
  }
  write_file(folder / "web" / "list.txt", content);
  unsigned short port = 0;
  auto server = start_serving(folder.path(), {}, port);
  ASSERT_TRUE(server);

  for (std::string encoding : {"br", "gzip"}) {
    SCOPED_TRACE(encoding);
    std::size_t sent = 0;
    for (int i = 0; i < 3; ++i) {
      auto packed = fetch(port, "/web/list.txt", {{"Accept-Encoding", encoding}});
      EXPECT_EQ(packed[http::field::content_encoding], encoding);
      // Below this size a form would not take the path being tested, and the test would pass
      // without showing anything. If it stops here, the content has to grow.
      ASSERT_GT(packed.body().size(), pwa::server::kept_as_file_size) << "too small to test";
      // The size of the last GET, which the HEAD below has to announce for the same encoding.
      sent = packed.body().size();
      auto unpacked = encoding == "br" ? test_support::brotli_decompressed(packed.body())
                                       : test_support::inflate_bytes(packed.body(), 16 + 15);
      ASSERT_TRUE(unpacked);
      // Compared inside EXPECT_TRUE so that a failure does not print the whole text twice.
      EXPECT_TRUE(*unpacked == content);
    }
    auto head = raw_exchange(port,
                             "HEAD /web/list.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                             "Accept-Encoding: " +
                                 encoding + "\r\n\r\n");
    EXPECT_THAT(head, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(head, HasSubstr("\r\nContent-Length: " + std::to_string(sent) + "\r\n"));
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << "no body after the head";
  }
  EXPECT_EQ(server->terminate(), 0);
}

// A file too large to keep in memory is read from disk while it is sent: readers that take
// their time hold a little of it each, not a copy each.
TEST(ServerProcessLargeFiles, AreStreamedAndCompressedOnTheFly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory makes the resident-size bound meaningless";
#endif
  test_support::TempFolder folder{"server-large-file-test"};
  std::string content;
  // Numbered lines make a file that compresses well and in which a lost, repeated or swapped piece
  // would show in the comparison.
  for (int i = 0; content.size() < 48u * 1024 * 1024; ++i)
    content += "line " + std::to_string(i) + "\n";
  write_file(folder / "web" / "big.txt", content);
  unsigned short port = 0;
  auto server = start_serving(folder.path(), {}, port);
  ASSERT_TRUE(server);

  auto plain = fetch(port, "/web/big.txt");
  EXPECT_EQ(plain.result(), http::status::ok);
  EXPECT_EQ(plain[http::field::content_length], std::to_string(content.size()));
  EXPECT_TRUE(plain.body() == content);
  auto packed = fetch(port, "/web/big.txt", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(packed[http::field::content_encoding], "gzip");
  // A rough bound: the point is that compression took place, not how good it is.
  EXPECT_LT(packed.body().size(), content.size() / 2);
  auto unpacked = test_support::inflate_bytes(packed.body(), 16 + 15);
  ASSERT_TRUE(unpacked);
  EXPECT_TRUE(*unpacked == content);

  asio::io_context io;
  std::vector<tcp::socket> slow;
  // Four readers ask for the whole file, take at most 4 KiB each and then stop, so the server has
  // to wait in the middle of four transfers.
  for (int i = 0; i < 4; ++i) {
    auto& socket = slow.emplace_back(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    std::string request = "GET /web/big.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    char first[4096];
    socket.read_some(asio::buffer(first));  // the answer has started: its bytes are at hand
  }
  // The bound is the size of the file itself, 48 MiB, so not even one full copy fits beside the
  // program's own memory. It is measured while all four transfers are waiting, and after two
  // complete ones.
  EXPECT_LT(resident_kib(server->pid()), 48 * 1024) << "the file is held in memory";

  // Readers that leave in the middle, with their connection reset, cost only their connection.
  for (auto& socket : slow) {
    // Lingering for zero seconds makes close send a reset instead of an orderly end, so the
    // server's next write on that connection fails.
    socket.set_option(asio::socket_base::linger(true, 0));
    socket.close();
  }
  // The same, but leaving right after the first bytes, while the server is likely still writing
  // and not yet waiting for a slow reader.
  for (int i = 0; i < 3; ++i) {
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    std::string request = "GET /web/big.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    char first[4096];
    socket.read_some(asio::buffer(first));
    socket.set_option(asio::socket_base::linger(true, 0));
    socket.close();
  }
  EXPECT_EQ(fetch(port, "/about").result(), http::status::ok);
  // Writing to a reset connection can end a process with SIGPIPE, so besides the answer above, the
  // process itself must still be there.
  EXPECT_FALSE(server->exit_status().has_value())
      << "ended with " << server->exit_status().value_or(0);
  EXPECT_EQ(server->terminate(), 0);
}

}  // namespace
