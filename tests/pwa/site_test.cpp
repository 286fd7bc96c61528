// The site as a handler: what each path answers, the page document around a routed page, the
// shell's generated resources, conditional requests and the walls of the static folder.

#include "pwa/server/site.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pwa/html/writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_resources.h"

namespace {

using namespace pwa;
using namespace pwa::server;
namespace fs = std::filesystem;
using test_support::write_file;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct HomeTestPage final : ComponentOf<HomeTestPage> {
  Node render() override { return elem("main").id("home-test").text("the home page"); }
};

struct AboutTestPage final : ComponentOf<AboutTestPage> {
  // The text holds an angle bracket pair and an ampersand, so the page body test can see that text
  // is escaped on its way into the document.
  Node render() override { return elem("main").id("about-test").text("about <us> & more"); }
};

// Every file placed outside the static folder in these tests holds this text, so finding it in an
// answer means that a path got out.
constexpr std::string_view secret = "the secret beside the static folder";
// Bytes that only make sense in binary mode: a NUL, a CR LF pair and a high byte.
const std::string wasm_bytes("\0asm\1\0\0\0\r\n\xff", 11);

// A path out of the folder and a file that merely isn't there get this same body, so the answer
// doesn't tell them apart.
constexpr std::string_view not_found_body = "404 page not found\n";

// One start tag: its name and its attributes as "name=value" (value unescaped) or the bare
// name of a boolean attribute.
struct Tag {
  std::string name;
  // As a set, the attributes compare without regard to their order in the markup. A repeated
  // attribute with the same value would also fold into one.
  std::set<std::string> attributes;
  bool operator==(const Tag&) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison of tag lists shows
// readable tags instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Tag& tag) {
  out << '<' << tag.name;
  for (const auto& attribute : tag.attributes) out << ' ' << attribute;
  return out << '>';
}

// Undoes the escaping in a single pass from left to right and never looks at its own output again:
// "&amp;lt;" becomes "&lt;", not "<". An ampersand that starts none of the listed entities is
// copied as it stands.
std::string unescaped(std::string_view value) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#34;", '"'}, {"&#39;", '\''}};
  std::string out;
  while (!value.empty()) {
    bool replaced = false;
    for (auto [entity, c] : entities) {
      if (value.starts_with(entity)) {
        out += c;
        // The whole entity is taken off the front, and the break leaves the loop before the
        // shortened value could be compared with the remaining entities.
        value.remove_prefix(entity.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += value.front();
      value.remove_prefix(1);
    }
  }
  return out;
}

// The start tags of a document written by the framework, in order. End tags and text are
// skipped; a quote inside a value would end it early, which is what escaping must prevent.
std::vector<Tag> start_tags(std::string_view html) {
  std::vector<Tag> tags;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    ++at;
    // The position is already past the '<', so continuing makes the next search look for a later
    // tag. This skips end tags as well as the doctype.
    if (at < html.size() && (html[at] == '/' || html[at] == '!')) continue;
    Tag tag;
    auto name_end = html.find_first_of(" >", at);
    if (name_end == std::string_view::npos) break;
    tag.name = html.substr(at, name_end - at);
    at = name_end;
    while (at < html.size() && html[at] != '>') {
      if (html[at] == ' ') {
        ++at;
        continue;
      }
      // An attribute's name ends at a space, an equals sign or the tag's end. Whichever it is
      // decides below whether a value follows.
      auto end = html.find_first_of(" =>", at);
      if (end == std::string_view::npos) return tags;
      std::string name(html.substr(at, end - at));
      if (html[end] != '=') {
        tag.attributes.insert(name);
        // The position stays on the space or '>' that ended the name, and the loop handles either
        // one on its next turn.
        at = end;
        continue;
      }
      // Values have to be in double quotes. At anything else the scan gives up and returns the
      // tags read so far, so a comparison with the expected list fails on the missing ones.
      if (end + 1 >= html.size() || html[end + 1] != '"') return tags;
      auto close = html.find('"', end + 2);
      if (close == std::string_view::npos) return tags;
      // end is the equals sign and close the second quote, so the value starts two further on. In
      // id="ab" they are 2 and 6, which gives two characters from index 4.
      tag.attributes.insert(name + "=" + unescaped(html.substr(end + 2, close - end - 2)));
      at = close + 1;
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// Gives the text between the first open mark and the first close mark after it, or an empty view
// when either is missing. The result points into text, so the string behind it has to outlive it.
std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
  auto start = text.find(open);
  if (start == std::string_view::npos) return {};
  start += open.size();
  auto end = text.find(close, start);
  if (end == std::string_view::npos) return {};
  return text.substr(start, end - start);
}

// The content of the meta tag with `property`, if there is exactly one.
std::optional<std::string> meta_property(std::string_view html, std::string_view property) {
  std::optional<std::string> found;
  for (const auto& tag : start_tags(html)) {
    if (tag.name != "meta" || !tag.attributes.contains("property=" + std::string(property))) {
      continue;
    }
    // A second tag with the property turns the answer into nothing, so a duplicate fails a test
    // just as a missing tag does, rather than the first or last one winning quietly.
    if (found) return std::nullopt;
    for (const auto& attribute : tag.attributes) {
      // "content=" is eight characters long, and what follows is the value, already unescaped by
      // start_tags. An empty content gives an empty string, which is different from no tag.
      if (attribute.starts_with("content=")) found = attribute.substr(8);
    }
  }
  return found;
}

// A shell of the tests' own, so that they hold the framework to what any app's shell says.
Shell test_shell() {
  Shell shell;
  shell.name = "Testbed";
  shell.title = "Testbed";
  shell.loading_label = "Testbed";
  shell.description = "Ada's test app";
  shell.author = "Ada";
  shell.keywords = {"Tests", "C++", "Shells"};
  shell.icon.default_icon = "/web/static/images/icon-small.png";
  shell.icon.large = "/web/static/images/icon.png";
  shell.background_color = "#102030";
  shell.theme_color = "#405060";
  shell.styles = {"/web/static/style.css", "/web/static/second.css"};
  shell.loader_aliases = {"/testbed.js"};
  shell.wasm_aliases = {"/testbed.wasm"};
  shell.module_name = "TestbedModule";
  return shell;
}

// Lays out a temporary folder with the static folder "web" in it and the secrets beside it. The
// constructor's body runs after site_ has been built, so these tests also depend on the site
// looking up routes and files when asked, not when it is made.
class SiteTest : public testing::Test {
 protected:
  SiteTest() {
    router_.route("/", HomeTestPage{});
    router_.route("/about", AboutTestPage{});
    write_file(folder_ / "secret.txt", secret);
    // This folder's name starts with "web" as well. A check that only compared the beginning of
    // the path as text would take it for a part of the static folder.
    write_file(folder_ / "web-private" / "secret.txt", secret);
    write_file(web() / "app.wasm", wasm_bytes);
    write_file(web() / "app-runtime.js", "var TestbedModule = function() {};\n");
    write_file(web() / "robots.txt", "User-agent: *\nAllow: /\n");
    write_file(web() / "sitemap.xml", "<?xml version=\"1.0\"?><urlset></urlset>\n");
    write_file(web() / "static" / "style.css", "body { color: red; }\n");
    write_file(web() / "static" / "images" / "icon-small.png", "\x89PNG\r\n\x1a\n");
    // A file whose name is what "%2e%2e" percent-encoded once more decodes to.
    write_file(web() / "%2e%2e", "a file with an odd name");
  }

  fs::path web() const { return folder_ / "web"; }

  // Sends a GET through the handler and turns the answer into a complete response whose body can
  // be compared. Fields given by a caller replace the default list, so a test that passes its own
  // has to name the Host again if it needs one.
  Response get(std::string_view target,
               const std::vector<std::pair<http::field, std::string>>& fields = {
                   {http::field::host, "example.test"}}) {
    Request request{http::verb::get, target, 11};
    for (auto& [field, value] : fields) request.set(field, value);
    return to_response(site_.handle(request));
  }

  // The tag as sent, quotes included. Tests that need the bare version cut off the first and last
  // character.
  std::string etag() { return std::string(get("/")[http::field::etag]); }

  test_support::TempFolder folder_{"site-test"};
  Router router_;
  // Declared last because it is built from the router and the folder. Members are destroyed in
  // reverse order, so the site also goes before both of them.
  Site site_{router_, test_shell(), folder_ / "web"};
};

TEST_F(SiteTest, RoutesMatchExactlyAndEverythingElseIs404) {
  struct Case {
    std::string target;
    std::string page_id;  // "" for a 404
  };
  // The path has to match to the letter: a trailing slash, another letter case or a doubled slash
  // is a different path, for pages as well as for generated resources such as /app.js. A query
  // takes no part in the match.
  const Case cases[] = {
      {"/", "home-test"},
      {"/about", "about-test"},
      {"/about?from=menu", "about-test"},
      {"/about/", ""},
      {"/About", ""},
      {"/ABOUT", ""},
      {"/about/more", ""},
      {"//about", ""},
      {"/aboutx", ""},
      {"/galaxies", ""},  // routed by the real site, not by this router
      {"/nothing-here", ""},
      {"/index.html", ""},
      {"/web", ""},
      {"/app", ""},
      {"/app.js/", ""},
      {"/manifest.webmanifest/", ""},
      {"/%zz", ""},  // not a valid target at all
      {"*", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto response = get(c.target);
    if (c.page_id.empty()) {
      EXPECT_EQ(response.result(), http::status::not_found);
      EXPECT_EQ(response.body(), not_found_body);
      EXPECT_EQ(response[http::field::content_type], "text/plain; charset=utf-8");
    } else {
      EXPECT_EQ(response.result(), http::status::ok);
      EXPECT_EQ(response[http::field::content_type], "text/html; charset=utf-8");
      EXPECT_THAT(response.body(), HasSubstr("<main id=\"" + c.page_id + "\">"));
    }
  }
}

TEST_F(SiteTest, ShellResourcesAndFolderFilesHaveTheirTypesAndAliases) {
  struct Case {
    std::string target;
    std::string content_type;
    std::optional<std::string> body;  // nothing: generated, compared between aliases below
  };
  // /app.wasm, /testbed.wasm and /web/app.wasm are three names for one file. "/web/%252e%252e" is
  // decoded once, to "%2e%2e", which is the oddly named file; a second decoding would turn it into
  // "..". Its empty content type means that the type isn't checked.
  const Case cases[] = {
      {"/app.js", "text/javascript; charset=utf-8", std::nullopt},
      {"/testbed.js", "text/javascript; charset=utf-8", std::nullopt},
      {"/app-worker.js", "text/javascript; charset=utf-8", std::nullopt},
      {"/manifest.webmanifest", "application/manifest+json", std::nullopt},
      {"/manifest.json", "application/manifest+json", std::nullopt},
      {"/app.css", "text/css; charset=utf-8", std::nullopt},
      {"/app.wasm", "application/wasm", wasm_bytes},
      {"/testbed.wasm", "application/wasm", wasm_bytes},
      {"/web/app.wasm", "application/wasm", wasm_bytes},
      {"/app-runtime.js", "text/javascript; charset=utf-8", "var TestbedModule = function() {};\n"},
      {"/robots.txt", "text/plain; charset=utf-8", "User-agent: *\nAllow: /\n"},
      {"/sitemap.xml", "text/xml; charset=utf-8", "<?xml version=\"1.0\"?><urlset></urlset>\n"},
      {"/web/static/style.css", "text/css; charset=utf-8", "body { color: red; }\n"},
      {"/web/static/images/icon-small.png", "image/png", "\x89PNG\r\n\x1a\n"},
      {"/web/%252e%252e", "", "a file with an odd name"},
  };
  std::map<std::string, std::string> bodies;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto response = get(c.target);
    EXPECT_EQ(response.result(), http::status::ok);
    if (!c.content_type.empty()) {
      EXPECT_EQ(response[http::field::content_type], c.content_type);
    }
    EXPECT_FALSE(response.body().empty());
    if (c.body) {
      EXPECT_EQ(response.body(), *c.body);
    }
    // Kept by target so that the generated bodies can be compared once the loop is done: an alias
    // has to give exactly what the main name gives.
    bodies[c.target] = response.body();
  }
  EXPECT_EQ(bodies["/testbed.js"], bodies["/app.js"]);
  EXPECT_EQ(bodies["/manifest.json"], bodies["/manifest.webmanifest"]);
  EXPECT_NE(bodies["/app-worker.js"], bodies["/app.js"]);
}

TEST_F(SiteTest, FolderFilesAreReadWhenAskedFor) {
  // ads.txt isn't in the folder yet: 404, then served once it is, and 404 again once gone.
  EXPECT_EQ(get("/ads.txt").result(), http::status::not_found);
  // This uses the same site before and after the file is written, so an answer remembered from the
  // first request would show up as a failure.
  EXPECT_EQ(get("/ads.txt").body(), not_found_body);
  write_file(web() / "ads.txt", "example.test, pub-1, DIRECT\n");
  auto response = get("/ads.txt");
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response.body(), "example.test, pub-1, DIRECT\n");

  fs::remove(web() / "ads.txt");
  fs::remove(web() / "app.wasm");
  fs::remove(web() / "app-runtime.js");
  fs::remove(web() / "robots.txt");
  // Once the module's file is gone, its aliases have to go with it. None of the names may answer
  // from a copy read earlier.
  for (auto target : {"/ads.txt", "/app.wasm", "/testbed.wasm", "/web/app.wasm", "/app-runtime.js",
                      "/robots.txt"}) {
    SCOPED_TRACE(target);
    auto missing = get(target);
    EXPECT_EQ(missing.result(), http::status::not_found);
    EXPECT_EQ(missing.body(), not_found_body);
  }
}

TEST_F(SiteTest, TheContentFolderIsLaidOverTheStaticFolder) {
  // The content folder mirrors what lies below the static folder: content/static/style.css answers
  // for /web/static/style.css.
  auto content = folder_ / "content";
  write_file(content / "static" / "style.css", "body { color: blue; }\n");
  write_file(content / "blocks" / "posts" / "mine.html", "<p>the owner's</p>\n");
  Site layered(router_, test_shell(), web(), content);
  auto get_from = [&](std::string_view target) {
    return to_response(layered.handle(Request{http::verb::get, target, 11}));
  };
  EXPECT_EQ(get_from("/web/static/style.css").body(), "body { color: blue; }\n");
  EXPECT_EQ(get_from("/web/blocks/posts/mine.html").body(), "<p>the owner's</p>\n");
  // This file exists only in the static folder. The content goes over that folder file by file and
  // doesn't replace it as a whole.
  EXPECT_EQ(get_from("/robots.txt").body(), "User-agent: *\nAllow: /\n");
  EXPECT_EQ(get_from("/web/static/style.css")[http::field::etag], layered.etag());

  // Removed from the content, the packaged file shows again, under a tag of its own.
  fs::remove(content / "static" / "style.css");
  // The address stays the same while the bytes change. With the old tag, a browser holding the
  // blue sheet would be told 304 and keep showing it.
  auto packaged = get_from("/web/static/style.css");
  EXPECT_EQ(packaged.body(), "body { color: red; }\n");
  EXPECT_NE(packaged[http::field::etag], layered.etag());
  // The owner's folder is walled like the packaged one.
  write_file(folder_ / "content-private.txt", secret);
  // The file's name starts with the content folder's name, so this also catches a wall that only
  // compares the beginning of the path.
  EXPECT_EQ(get_from("/web/../content-private.txt").result(), http::status::not_found);
}

TEST_F(SiteTest, NothingOutsideTheStaticFolderIsEverServed) {
  // In std::filesystem, joining a folder with an absolute path drops the folder. If the text after
  // "/web/" were joined as it stands, it would name the secret file itself.
  std::string absolute_secret = (folder_ / "secret.txt").string();
  // Dot segments and empty segments are refused even where they would lead to a file inside, as in
  // "/web/./static/style.css". The encoded forms stand for a dot (%2e), a slash (%2f), a backslash
  // (%5c) and a NUL (%00). "/web/%252e%252e/secret.txt" decodes once to a folder "%2e%2e" that
  // doesn't exist. Folders get no answer either. The string given a length of 22 is the 21
  // characters of the path and a real NUL, which a plain literal would lose.
  const std::string targets[] = {
      "/web/../secret.txt",
      "/web/static/../../secret.txt",
      "/web/../web-private/secret.txt",
      "/web/..",
      "/web/.",
      "/web/./static/style.css",
      "/web/static/./style.css",
      "/web//static/style.css",
      "/web/static//style.css",
      "/web/static/style.css/",
      "/web/",
      "/web//",
      "/web/" + absolute_secret,  // an empty first segment, then the file's own path
      "/web/%2f" + absolute_secret.substr(1),
      "/web/%2e%2e/secret.txt",
      "/web/%2E%2E/secret.txt",
      "/web/.%2e/secret.txt",
      "/web/%2e./secret.txt",
      "/web/%2e%2e%2fsecret.txt",
      "/web/..%2fsecret.txt",
      "/web/..%2Fsecret.txt",
      "/web/static%2f..%2f..%2fsecret.txt",
      "/web/static/%2e%2e/%2e%2e/secret.txt",
      "/web/%2e/static/style.css",
      "/web/..%5csecret.txt",
      "/web/..%5Csecret.txt",
      "/web/static%5c..%5c..%5csecret.txt",
      "/web/..\\secret.txt",
      "/web/static\\style.css",
      "/web/static/style.css%00",
      "/web/static/style.css%00.png",
      "/web/%00/../secret.txt",
      std::string("/web/static/style.css\0", 22),
      "/web/%252e%252e/secret.txt",
      "/web/%252e%252e%252fsecret.txt",
      "/web/%25%32%65%25%32%65/secret.txt",
      "/web/static",
      "/web/static/images",
      "/web/static/images/",
      "/web/%2e%2e",
      "/web/%2e",
      "/web/%2f",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    auto response = get(target);
    EXPECT_EQ(response.result(), http::status::not_found);
    EXPECT_EQ(response.body(), not_found_body);
    EXPECT_THAT(response.body(), Not(HasSubstr(secret)));
    // Several targets point at the style sheet inside the folder by a twisted path, so its text
    // must not appear in an answer either.
    EXPECT_THAT(response.body(), Not(HasSubstr("color: red")));
  }
  // The walls don't stand in the way of the files inside.
  EXPECT_EQ(get("/web/static/style.css").body(), "body { color: red; }\n");
}

// A symbolic link in the folder names what it points to: one leading out of the folder, to a
// file or to a whole folder, is a 404 like any other path out; links that stay inside work.
TEST_F(SiteTest, SymbolicLinksLeadNowhereOutsideTheStaticFolder) {
  // None of the targets below has a dot segment, so the text of the request looks harmless. Only
  // the place a link leads to can decide these cases.
  fs::create_directory_symlink(folder_ / "web-private", web() / "private");
  fs::create_symlink(folder_ / "secret.txt", web() / "secret.txt");
  // A relative link is resolved from the folder it lies in: static/.. is the web folder again, and
  // one more step up is the folder that holds secret.txt.
  fs::create_directory_symlink("static/../..", web() / "up");
  // This link and the next stay inside, one to a folder and one to a file. They guard against
  // refusing links altogether.
  fs::create_directory_symlink("static", web() / "styles");
  fs::create_symlink("static/style.css", web() / "style.css");
  for (std::string target : {"/web/private/secret.txt", "/web/secret.txt", "/web/up/secret.txt"}) {
    SCOPED_TRACE(target);
    auto response = get(target);
    EXPECT_EQ(response.result(), http::status::not_found);
    EXPECT_THAT(response.body(), Not(HasSubstr(secret)));
  }
  EXPECT_EQ(get("/web/styles/style.css").body(), "body { color: red; }\n");
  EXPECT_EQ(get("/web/style.css").body(), "body { color: red; }\n");
}

// GET and HEAD get the same answer; other methods are refused, with the methods that work.
TEST_F(SiteTest, AnswersGetAndHeadOnly) {
  struct Case {
    http::verb method;
    http::status status;
  };
  // A known method that the site doesn't serve gets 405, while one it doesn't know at all gets
  // 501.
  for (auto [method, status] :
       std::vector<Case>{{http::verb::get, http::status::ok},
                         {http::verb::head, http::status::ok},
                         {http::verb::post, http::status::method_not_allowed},
                         {http::verb::put, http::status::method_not_allowed},
                         {http::verb::delete_, http::status::method_not_allowed},
                         {http::verb::unknown, http::status::not_implemented}}) {
    SCOPED_TRACE(http::to_string(method));
    Request request{method, "/about", 11};
    request.set(http::field::host, "example.test");
    auto answer = site_.handle(request);
    EXPECT_EQ(answer.status, status);
    // field gives an empty text for a field that isn't there, so this also checks that the other
    // statuses carry no Allow.
    EXPECT_EQ(answer.field("Allow"), status == http::status::method_not_allowed ? "GET, HEAD" : "");
    EXPECT_EQ(answer.field("ETag"), etag());
  }
}

TEST_F(SiteTest, EveryAnswerIsUncachedAndTaggedWithTheVersion) {
  auto tag = etag();
  // A version the site makes for itself is 40 lower-case hexadecimal digits, and the tag is that
  // version in double quotes.
  EXPECT_TRUE(std::regex_match(tag, std::regex("\"[0-9a-f]{40}\""))) << tag;
  for (auto target :
       {"/", "/about", "/nothing-here", "/app.js", "/app-worker.js", "/manifest.json", "/app.css",
        "/app.wasm", "/web/static/style.css", "/web/../secret.txt", "/ads.txt"}) {
    SCOPED_TRACE(target);
    auto response = get(target);
    // no-cache doesn't forbid storing an answer. It makes the browser ask again before using it,
    // and the tag then allows a short 304.
    EXPECT_EQ(response[http::field::cache_control], "no-cache");
    EXPECT_EQ(response[http::field::etag], tag);
    // Looking a field up by name shows one value even if it was sent twice, so the count is
    // checked separately.
    EXPECT_EQ(response.count(http::field::etag), 1u);
  }
}

TEST_F(SiteTest, TheVersionIsOneForTheWholeSiteAndNewForEachSite) {
  auto tag = etag();
  // Takes off the two quotes: a tag of 42 characters leaves the 40 of the version.
  auto version = tag.substr(1, tag.size() - 2);
  EXPECT_THAT(get("/app.js").body(), HasSubstr("version: \"" + version + "\""));
  // The worker's cache is named after the version, so a new version comes with a cache name that
  // earlier workers didn't use.
  EXPECT_THAT(get("/app-worker.js").body(),
              HasSubstr("const cacheName = \"app-" + version + "\";"));

  for (int round = 0; round < 3; ++round) EXPECT_EQ(etag(), tag);

  // A fresh site asked by many threads at once still settles on one version, its own.
  Site fresh(router_, test_shell(), web());
  std::vector<std::thread> threads;
  std::vector<std::set<std::string>> seen(8);
  // Each thread writes only to its own set, and the vector has its full size before the first
  // thread starts, so the captured references stay valid and need no lock.
  for (auto& tags : seen) {
    threads.emplace_back([&fresh, &tags] {
      for (int round = 0; round < 20; ++round) {
        Request request{http::verb::get, round % 2 ? "/app.js" : "/about", 11};
        tags.insert(std::string(fresh.handle(request).field("ETag")));
      }
    });
  }
  // All threads have to be done before their sets are read. Destroying a std::thread that is still
  // joinable would also end the program.
  for (auto& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& tags : seen) all.insert(tags.begin(), tags.end());
  ASSERT_EQ(all.size(), 1u);
  auto fresh_tag = *all.begin();
  EXPECT_TRUE(std::regex_match(fresh_tag, std::regex("\"[0-9a-f]{40}\""))) << fresh_tag;
  EXPECT_NE(fresh_tag, tag);

  // A version set in the shell is used as it is.
  auto fixed = test_shell();
  // The shell's version goes into the tag unchanged, with only the quotes added, and even the
  // answer for an unknown path carries it.
  fixed.version = "0123456789abcdef0123456789abcdef01234567";
  Site pinned(router_, fixed, web());
  EXPECT_EQ(pinned.handle(Request{http::verb::get, "/nothing", 11}).field("ETag"),
            "\"0123456789abcdef0123456789abcdef01234567\"");
}

TEST_F(SiteTest, AMatchingIfNoneMatchGets304OnEveryPath) {
  auto tag = etag();
  // The list mixes pages, generated resources, files and paths that would be a 404. The tag
  // belongs to the whole site, so a matching one gets 304 whatever the path would have answered.
  const std::string targets[] = {
      "/",
      "/about",
      "/about/",
      "/nothing-here",
      "/app.js",
      "/testbed.js",
      "/app-worker.js",
      "/manifest.webmanifest",
      "/manifest.json",
      "/app.css",
      "/app.wasm",
      "/testbed.wasm",
      "/app-runtime.js",
      "/robots.txt",
      "/sitemap.xml",
      "/ads.txt",
      "/web/static/style.css",
      "/web/static",
      "/web/../secret.txt",
      "/web/%2e%2e/secret.txt",
      "/%zz",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    auto response =
        get(target, {{http::field::host, "example.test"}, {http::field::if_none_match, tag}});
    EXPECT_EQ(response.result(), http::status::not_modified);
    EXPECT_EQ(response.body(), "");
    EXPECT_EQ(response[http::field::etag], tag);
    EXPECT_EQ(response[http::field::cache_control], "no-cache");
  }

  // Anything but the exact tag gets the full answer.
  auto version = tag.substr(1, tag.size() - 2);
  Site other(router_, test_shell(), web());
  auto other_tag = std::string(other.handle(Request{http::verb::get, "/", 11}).field("ETag"));
  // In turn: the version without its quotes, the tag marked as weak, the tag of another site made
  // from the same shell, an empty tag in quotes, and an empty field. Each has to bring the whole
  // page again.
  for (const auto& stale : {version, "W/" + tag, other_tag, std::string("\"\""), std::string()}) {
    SCOPED_TRACE(stale);
    auto response =
        get("/about", {{http::field::host, "example.test"}, {http::field::if_none_match, stale}});
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_THAT(response.body(), HasSubstr("<main id=\"about-test\">"));
  }
}

// The whole list of tags in the head is compared, so a tag that is added, dropped or moved fails
// here. The order of attributes within a tag is left free.
TEST_F(SiteTest, ThePageDocumentHasTheShellsHeadInOrder) {
  auto response = get("/about");
  ASSERT_EQ(response.result(), http::status::ok);
  const auto& html = response.body();
  EXPECT_THAT(html,
              StartsWith("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">"));
  EXPECT_TRUE(html.ends_with("</html>")) << html.substr(html.size() - 40);

  auto head = between(html, "<head>", "</head>");
  auto stylesheet = [](const std::string& href) {
    return Tag{"link", {"href=" + href, "type=text/css", "rel=stylesheet"}};
  };
  // The order matters to the browser. Deferred scripts run in document order, so the runtime comes
  // before the loader, and the shell's own sheets follow /app.css so that their rules win where
  // both are equally specific. start_tags unescapes the values, so the apostrophe appears as
  // itself.
  const std::vector<Tag> expected = {
      {"meta", {"charset=UTF-8"}},
      {"script", {}},
      {"meta", {"http-equiv=Content-Type", "content=text/html; charset=utf-8"}},
      {"meta", {"name=author", "content=Ada"}},
      {"meta", {"name=description", "content=Ada's test app"}},
      {"meta", {"name=keywords", "content=Tests, C++, Shells"}},
      {"meta", {"name=theme-color", "content=#405060"}},
      {"meta",
       {"name=viewport",
        "content=width=device-width, initial-scale=1, maximum-scale=1, "
        "user-scalable=0, viewport-fit=cover"}},
      {"meta", {"property=og:url", "content=http://example.test/about"}},
      {"meta", {"property=og:title", "content=Testbed"}},
      {"meta", {"property=og:description", "content=Ada's test app"}},
      {"meta", {"property=og:type", "content=website"}},
      {"meta", {"property=og:image", "content="}},
      {"title", {}},
      {"link", {"type=image/png", "rel=icon", "href=/web/static/images/icon-small.png"}},
      {"link", {"rel=apple-touch-icon", "href=/web/static/images/icon-small.png"}},
      {"link", {"rel=manifest", "href=/manifest.webmanifest"}},
      stylesheet("/app.css"),
      {"script", {"defer", "src=/app-runtime.js"}},
      {"script", {"defer", "src=/app.js"}},
      stylesheet("/web/static/style.css"),
      stylesheet("/web/static/second.css"),
  };
  EXPECT_EQ(start_tags(head), expected);
  EXPECT_THAT(std::string(head), HasSubstr("<title>Testbed</title>"));
  // As it stands, unescaped: the policy allows the script by the hash of this text.
  EXPECT_THAT(
      std::string(head),
      HasSubstr("<script>" + std::string(pwa::server::early_compile_script()) + "</script>"));
  // The comparison above ignores the order of attributes, so this checks the exact text of one
  // tag, with the boolean attribute written without a value.
  EXPECT_THAT(std::string(head), HasSubstr("<script defer src=\"/app.js\"></script>"));
}

TEST_F(SiteTest, ThePageBodyShowsTheLoaderThenThePrerenderedPage) {
  for (auto [target, page] :
       {std::pair{"/about", "<main id=\"about-test\">about &lt;us&gt; &amp; more</main>"},
        std::pair{"/", "<main id=\"home-test\">the home page</main>"}}) {
    SCOPED_TRACE(target);
    auto html = get(target).body();
    // The marks are chosen so that the body's own tags are part of the text, which the last two
    // checks of the loop need.
    auto body = std::string(between(html, "</head>", "</html>"));
    ASSERT_FALSE(body.empty());

    auto tags = start_tags(body);
    // Returns a pointer into tags, so that vector must not change while the pointers are in use.
    // An id that isn't found gives null.
    auto find = [&](std::string_view id) -> const Tag* {
      for (const auto& tag : tags) {
        if (tag.attributes.contains("id=" + std::string(id))) return &tag;
      }
      return nullptr;
    };
    const Tag* loader = find("app-wasm-loader");
    const Tag* icon = find("app-wasm-loader-icon");
    const Tag* label = find("app-wasm-loader-label");
    const Tag* pre_render = find("app-pre-render");
    ASSERT_TRUE(loader && icon && label && pre_render);
    EXPECT_EQ(loader->name, "aside");
    EXPECT_EQ(icon->name, "img");
    EXPECT_TRUE(icon->attributes.contains("src=/web/static/images/icon-small.png"));
    EXPECT_EQ(label->name, "p");
    EXPECT_EQ(pre_render->name, "div");
    // All four pointers lead into the same vector, which is filled in document order, so a lower
    // address means an earlier tag.
    EXPECT_TRUE(loader < icon && icon < label && label < pre_render);

    // The label reads the name, the loader closes before the page, and the page sits alone in
    // its container.
    auto label_rest = between(body, "id=\"app-wasm-loader-label\"", "</p>");
    // The cut text begins in the middle of the start tag, right after the id. Skipping to the
    // first '>' leaves out any attributes that follow, and the label's text remains.
    EXPECT_EQ(label_rest.substr(label_rest.find('>') + 1), "Testbed");
    auto aside_end = body.find("</aside>");
    auto container = body.find("<div id=\"app-pre-render\">");
    ASSERT_NE(aside_end, std::string::npos);
    ASSERT_NE(container, std::string::npos);
    EXPECT_LT(aside_end, container);
    // The closing tag directly after the page shows that nothing else was put into the container.
    EXPECT_THAT(body, HasSubstr("<div id=\"app-pre-render\">" + std::string(page) + "</div>"));
    EXPECT_THAT(body, StartsWith("<body>"));
    EXPECT_TRUE(body.ends_with("</body>"));
  }
}

TEST_F(SiteTest, OgUrlIsTheRequestedAddressWrittenSafely) {
  struct Case {
    std::string host;
    std::string target;
  };
  // The third host tries to close the attribute and open a script, and the last one has every
  // character that unescaped knows. The Host field is the client's to choose, so these have to
  // come out as plain text in the value.
  const Case cases[] = {
      {"example.test", "/about"},
      {"localhost:8000", "/?utm=1&b=%3Cx%3E"},
      {"evil.test\"><script>alert(1)</script>", "/about"},
      {"a'b&c<d>", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + c.target);
    auto response = get(c.target, {{http::field::host, c.host}});
    ASSERT_EQ(response.result(), http::status::ok);
    const auto& html = response.body();
    // The value is read back unescaped, so it has to equal the raw host and target. In the second
    // case the percent signs stay as they were sent; the address isn't decoded.
    EXPECT_EQ(meta_property(html, "og:url"), "http://" + c.host + c.target);
    // The page's own inline script, alone.
    EXPECT_EQ(html.find("<script>", html.find("<script>") + 1), std::string::npos);
    // The markup still holds the same tags: nothing was slipped in or cut off.
    auto head_tags = start_tags(between(html, "<head>", "</head>"));
    // The same 22 tags that the head test lists one by one. A quote that ended the value early
    // would change the count.
    EXPECT_EQ(head_tags.size(), 22u);
    int scripts = 0;
    for (const auto& tag : start_tags(html)) scripts += tag.name == "script";
    // The inline script and the two deferred ones, all in the head; counting over the whole
    // document shows that the body adds none.
    EXPECT_EQ(scripts, 3);
    EXPECT_EQ(meta_property(html, "og:title"), "Testbed");
  }
}

// A proxy's absolute-form target names its own authority; the Host field does not count then.
TEST_F(SiteTest, OgUrlOfAnAbsoluteTargetIsThatTarget) {
  // The third target has capitals and a port, and its path is the home page. The address is
  // repeated as written, not brought into a normal form.
  for (std::string target : {"http://evil.example/about", "http://evil.example/about?x=1",
                             "HTTP://Other.Example:8080/"}) {
    SCOPED_TRACE(target);
    auto response = get(target, {{http::field::host, "x"}});
    ASSERT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(meta_property(response.body(), "og:url"), target);
  }
}

// Browsers send some characters of a query unencoded; the query never decides the answer.
TEST_F(SiteTest, AQueryIsNeverAReasonFor404) {
  // "%zz" is no valid escape and still passes in a query, while the same text in the path is a 404
  // further down. Each query is tried on a page, on a file and on a target that is a full address.
  for (std::string query :
       {"?a[]=1", "?x={y}", "?x=a|b", "?x=^", "?x=`", "?x=%zz", "?", "?v=[1]#f"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(get("/about" + query).result(), http::status::ok);
    EXPECT_EQ(get("/web/static/style.css" + query).result(), http::status::ok);
    EXPECT_EQ(get("http://h/about" + query).result(), http::status::ok);
  }
  // A malformed path still is.
  EXPECT_EQ(get("/ab%zzout").result(), http::status::not_found);
  EXPECT_EQ(get("/nothing?x=1").result(), http::status::not_found);
}

TEST_F(SiteTest, PagesAskForTheModuleAndTheStyleSheetsAhead) {
  // Copied into a string because the response is a temporary that is gone at the end of the
  // statement, and a view into it would be left dangling.
  auto link = std::string(get("/about")[http::field::link]);
  // The module comes first, under its /web/ address and not one of its aliases, then the
  // framework's sheet, then the shell's sheets in the order the shell gives them.
  std::string expected =
      "</web/app.wasm>; rel=preload; as=fetch; crossorigin, </app.css>; rel=preload; as=style";
  for (const auto& style : test_shell().styles)
    expected += ", <" + style + ">; rel=preload; as=style";
  EXPECT_EQ(link, expected);
  // Only a page needs these resources ahead, so neither a script nor a 404 carries the field.
  EXPECT_EQ(get("/app.js").count(http::field::link), 0u);
  EXPECT_EQ(get("/nothing").count(http::field::link), 0u);
}

TEST_F(SiteTest, TheManifestDescribesTheApp) {
  auto body = get("/manifest.webmanifest").body();
  rapidjson::Document manifest;
  // The length is passed along, so parsing doesn't depend on a NUL at the end of the body.
  manifest.Parse(body.data(), body.size());
  ASSERT_FALSE(manifest.HasParseError()) << body;
  ASSERT_TRUE(manifest.IsObject());
  auto text = [&](const char* key) -> std::string {
    // RapidJSON asserts when a member that isn't there is read, so its presence is checked first.
    // "(missing)" then shows up in the failed comparison instead of ending the run.
    if (!manifest.HasMember(key) || !manifest[key].IsString()) return "(missing)";
    return manifest[key].GetString();
  };
  EXPECT_EQ(text("short_name"), "Testbed");
  EXPECT_EQ(text("name"), "Testbed");
  EXPECT_EQ(text("description"), "Ada's test app");
  EXPECT_EQ(text("scope"), "/");
  EXPECT_EQ(text("start_url"), "/");
  EXPECT_EQ(text("background_color"), "#102030");
  EXPECT_EQ(text("theme_color"), "#405060");
  EXPECT_EQ(text("display"), "standalone");

  ASSERT_TRUE(manifest.HasMember("icons") && manifest["icons"].IsArray());
  std::vector<std::map<std::string, std::string>> icons;
  for (const auto& icon : manifest["icons"].GetArray()) {
    std::map<std::string, std::string> fields;
    for (const auto& field : icon.GetObject()) {
      // A value that isn't a string becomes "?", so it fails the comparison below and not an
      // assertion inside the library.
      fields[field.name.GetString()] = field.value.IsString() ? field.value.GetString() : "?";
    }
    icons.push_back(fields);
  }
  // The manifest gives the small icon as 192x192 and the large one as 512x512. The sizes go with
  // the icon's role; the fixture's files aren't real images of that size.
  const std::vector<std::map<std::string, std::string>> expected = {
      {{"src", "/web/static/images/icon-small.png"}, {"type", "image/png"}, {"sizes", "192x192"}},
      {{"src", "/web/static/images/icon.png"}, {"type", "image/png"}, {"sizes", "512x512"}},
  };
  EXPECT_EQ(icons, expected);
}

TEST(OfflineList, HoldsTheFrameworksEntriesThenTheShellsInOrderEachOnce) {
  struct Case {
    const char* name;
    Shell shell;
    std::vector<std::string> after_framework;
  };
  Shell named;
  named.icon = {"/i/small.png", "/i/large.png", "/i/touch.png"};
  named.styles = {"/s/b.css", "/s/a.css"};
  named.cache_resources = {"/z.html", "/a.html"};
  Shell repeating;
  repeating.icon.default_icon = "/x.gif";
  repeating.styles = {"/s/a.css", "/x.gif"};
  // Of these six only /y.gif is new, and it is kept once. "/" and "/app.js" are already among the
  // framework's entries, /s/a.css came with the styles, and /x.gif is the default icon. That
  // leaves /x.gif, /s/a.css, /y.gif.
  repeating.cache_resources = {"/s/a.css", "/", "/app.js", "/y.gif", "/x.gif", "/y.gif"};
  const Case cases[] = {
      {"a bare shell", Shell{}, {}},
      // The home-screen icon defaults to the default icon, which is kept once.
      {"icons, styles and resources",
       named,
       {"/i/small.png", "/i/large.png", "/i/touch.png", "/s/b.css", "/s/a.css", "/z.html",
        "/a.html"}},
      {"repeats, kept where first named", repeating, {"/x.gif", "/s/a.css", "/y.gif"}},
  };
  test_support::TempFolder folder{"offline-list-test"};
  Router router;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder "web" is never created and the router has no pages: the worker's script is
    // generated, and its list comes from the framework and the shell alone.
    Site site(router, c.shell, folder / "web");
    Request request{http::verb::get, "/app-worker.js", 11};
    // This is a copy, so the entries added for one case don't carry over into the next.
    auto expected = test_support::framework_offline_entries;
    expected.insert(expected.end(), c.after_framework.begin(), c.after_framework.end());
    EXPECT_EQ(test_support::worker_resources(to_response(site.handle(request)).body()), expected);
  }
}

}  // namespace
