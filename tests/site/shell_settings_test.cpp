// The site's shell settings: the names it gives its app's files and module, which the framework
// answers to, its pages' policy, and what its offline worker keeps.

#include "src/shell_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pwa/router.h"
#include "pwa/server/shell/shell_resources.h"
#include "pwa/server/site.h"
#include "src/content_security_policy.h"
#include "src/data/song_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_resources.h"

namespace {

using namespace pwa::server;
using testing::HasSubstr;

TEST(ShellSettings, AliasesAndTheModuleNameComeFromTheShell) {
  test_support::TempFolder folder{"shell-settings-test"};
  test_support::write_file(folder / "web" / "app.wasm", "\0asm");
  pwa::Router router;
  // Both sites share one router and one folder and differ only in their shell, so a different
  // answer to the same path can only come from the shell.
  Site bare(router, Shell{}, folder / "web");
  Site orbelune(router, orbelune::orbelune_shell(), folder / "web");
  auto status = [](Site& site, const char* target) {
    return site.handle(Request{http::verb::get, target, 11}).status;
  };
  for (const char* alias : {"/orbelune.js", "/orbelune.wasm"}) {
    SCOPED_TRACE(alias);
    EXPECT_EQ(status(bare, alias), http::status::not_found);
    EXPECT_EQ(status(orbelune, alias), http::status::ok);
  }

  // The opening quote and the trailing comma are part of the expected text, so the default name
  // cannot match inside a longer one such as "OrbeluneModule".
  EXPECT_THAT(loader_script(Shell{}.resolved()), HasSubstr("moduleName: \"Module\","));
  EXPECT_THAT(loader_script(orbelune::orbelune_shell().resolved()),
              HasSubstr("moduleName: \"OrbeluneModule\","));
}

// The pages may reach the songs' host and the API's origin, and nothing else of another site.
TEST(ContentSecurityPolicy, NamesTheSongHostAndTheApisOrigin) {
  // The host comes from the constant the song list also uses, so moving the songs needs no edit
  // here. It is made a std::string first because the later joins build on one.
  std::string songs = "https://" + std::string(orbelune::song_host);
  struct Case {
    std::string api_url;
    std::string connect;
  };
  for (const auto& c : std::vector<Case>{
           {"", "connect-src 'self' " + songs + ";"},
           {"http://127.0.0.1:8001", "connect-src 'self' " + songs + " http://127.0.0.1:8001;"},
           {"https://api.example/base/", "connect-src 'self' " + songs + " https://api.example;"},
       }) {
    SCOPED_TRACE(c.api_url);
    auto policy = orbelune::content_security_policy(c.api_url);
    EXPECT_THAT(policy, HasSubstr(c.connect));
    EXPECT_THAT(policy, HasSubstr("media-src 'self' " + songs + ";"));
    EXPECT_THAT(policy, HasSubstr("script-src 'self' 'wasm-unsafe-eval' " +
                                  pwa::server::early_compile_script_source() + ";"));
    // Without a closing semicolon, this check holds whether or not the directive is the last one
    // in the policy.
    EXPECT_THAT(policy, HasSubstr("frame-ancestors 'self'"));
  }
}

// What goes into the policy as the API's origin can only ever be one source.
TEST(ContentSecurityPolicy, TakesAnApiUrlOnlyWhenItIsAnHttpOriginWithAnOptionalPath) {
  // The last URL has a semicolon in its path, which is allowed there, while the same character
  // straight after the host is refused below.
  for (std::string_view url :
       {"http://127.0.0.1:8001", "https://api.example", "https://api.example/base/",
        "https://[::1]:8443/api", "http://api-1.example.org/a/b%20c;v=1"}) {
    EXPECT_TRUE(orbelune::is_api_url(url)) << url;
  }
  // A space or semicolon after the host would end the source and let the rest of the URL add
  // sources or directives of its own. The others each break one part of the shape: scheme, host,
  // port, user name, query, fragment, bracket or percent escape. The scheme must also be in lower
  // case, and a trailing newline is enough to refuse a URL.
  for (std::string_view url : {"https://api.example; script-src *",
                               "https://api.example https://evil.example",
                               "https://api.example;script-src",
                               "https://a.example,b",
                               "javascript:alert(1)",
                               "ftp://api.example",
                               "//api.example",
                               "api.example",
                               "https://",
                               "https://:8001",
                               "https://api.example:",
                               "https://api.example:80a",
                               "https://user@api.example",
                               "https://api.example/?q=1",
                               "https://api.example/#top",
                               "https://api.example/a b",
                               "https://api.example/'",
                               "https://[::1",
                               "https://api.example/%zz",
                               "https://api.example\n",
                               "HTTPS://api.example"}) {
    EXPECT_FALSE(orbelune::is_api_url(url)) << url;
  }
}

// Only the pages carry it: the policy is for documents.
TEST(ContentSecurityPolicy, GoesWithThePagesOnly) {
  test_support::TempFolder folder{"shell-settings-test"};
  test_support::write_file(folder / "web" / "note.txt", "a note");
  pwa::Router router;
  struct Page final : pwa::ComponentOf<Page> {
    pwa::Node render() override { return pwa::elem("main").text("a page"); }
  };
  router.route("/", Page{});
  Site site(router, orbelune::orbelune_shell(), folder / "web");
  // The field is copied into a string within the statement, so the result does not depend on the
  // response outliving it. A page without the header is expected to read as an empty string.
  auto policy = [&](const char* target) {
    return std::string(
        site.handle(Request{http::verb::get, target, 11}).field("Content-Security-Policy"));
  };
  EXPECT_EQ(policy("/"), orbelune::orbelune_shell().content_security_policy);
  // The comparison above would also hold if both sides were empty, so this rules that out.
  EXPECT_NE(policy("/"), "");
  EXPECT_EQ(policy("/web/note.txt"), "");
  EXPECT_EQ(policy("/app.js"), "");
}

// The site's own lists name nothing twice and nothing the framework keeps already: the worker
// installs each of them in its place.
TEST(ShellSettings, TheWorkerInstallsEverythingTheShellNamesInOrder) {
  test_support::TempFolder folder{"shell-settings-test"};
  pwa::Router router;
  // The shell is kept in a variable because the expected list below is built from the same value
  // the site was given.
  auto shell = orbelune::orbelune_shell();
  Site site(router, shell, folder / "web");
  auto worker = to_response(site.handle(Request{http::verb::get, "/app-worker.js", 11}));
  auto resources = test_support::worker_resources(worker.body());
  // This is a copy, so the entries added below leave the shared list as it was. The order of the
  // additions matters: framework entries, icons, styles, then the other cached resources.
  auto expected = test_support::framework_offline_entries;
  for (const auto* icon : {&shell.icon.default_icon, &shell.icon.large, &shell.icon.apple_touch}) {
    // An icon left empty in the shell is expected to add no entry.
    if (!icon->empty()) expected.push_back(*icon);
  }
  expected.insert(expected.end(), shell.styles.begin(), shell.styles.end());
  expected.insert(expected.end(), shell.cache_resources.begin(), shell.cache_resources.end());
  // Comparing whole lists checks order and count too, so a missing, repeated or moved entry fails.
  EXPECT_EQ(resources, expected);

  // Every song plays offline, listed by file type: MP3, then Opus, then M4A.
  std::vector<std::string> songs;
  // Filtering keeps the worker's own order, which the last check relies on.
  for (const auto& resource : resources) {
    if (resource.starts_with("https://" + std::string(orbelune::song_host) + "/music/")) {
      songs.push_back(resource);
    }
  }
  std::vector<std::string> by_type;
  // The outer loop goes over types, so files of one type keep their order in song_files: a.mp3,
  // a.opus, b.mp3 would become a.mp3, b.mp3, a.opus.
  for (std::string_view type : {".mp3", ".opus", ".m4a"}) {
    for (const auto& song : orbelune::song_files) {
      if (song.file_name.ends_with(type)) by_type.push_back(orbelune::song_url(song));
    }
  }
  // A song with any other extension is picked up by no pass, and the shorter list shows it here.
  EXPECT_EQ(by_type.size(), orbelune::song_files.size());
  EXPECT_EQ(songs, by_type);
}

}  // namespace
