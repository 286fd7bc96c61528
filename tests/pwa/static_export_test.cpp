// The static copy of the site: which files appear, what they hold, and what is refused.

#include "pwa/server/files/static_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/decompressed.h"

namespace {

using namespace pwa::server;
namespace fs = std::filesystem;

// The port belongs to this value on purpose: the handler strips the whole text from each target,
// and the Host check expects the port to come through as well.
constexpr std::string_view public_url = "https://orbelune.example:8443";

// Tests hand the handler from site() to generate_static_site, then compare the files found under
// root_ with the bodies that handler gave. What was asked for, and under which host, is kept in
// hosts_ and calls_. GoogleTest builds a new fixture for each test, so both maps start empty.
class StaticExport : public testing::Test {
 protected:
  // The process id and the test name keep parallel runs out of each other's folder. Leftovers are
  // removed but root_ isn't created, so a test that needs it beforehand makes it, and another can
  // check that it never appeared.
  void SetUp() override {
    auto name = "static-export-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() / name;
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Answers each path with its own body; "/missing" is a 404 that still has one.
  Handler site() {
    // The lambda captures this and fills the fixture's maps without a lock, so it must not outlive
    // the fixture or be called from two threads at once.
    return [this](const Request& request, const std::string&) -> Answer {
      std::string target(request.target());
      // Targets arrive absolute, so the address is cut off and "/about" remains. Any other target
      // is a non-fatal failure and goes on uncut, which makes it visible in the body too.
      if (target.starts_with(public_url)) {
        target.erase(0, public_url.size());
      } else {
        ADD_FAILURE() << "not asked for at the public address: " << target;
      }
      hosts_[target] = std::string(request[http::field::host]);
      ++calls_[target];
      Answer answer(target == "/missing" ? http::status::not_found : http::status::ok);
      answer.set_body(std::make_shared<const std::string>("body of " + target));
      return answer;
    };
  }

  // Binary mode keeps compressed bytes unchanged. A file that can't be opened reads as an empty
  // string, so comparing with a non-empty body also proves that the file exists.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The mask keeps the set-id and sticky bits along with the nine access bits, so a comparison
  // with 0755 also demands that those are clear.
  static fs::perms mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  }

  fs::path root_;
  std::map<std::string, std::string> hosts_;
  std::map<std::string, int> calls_;
};

constexpr fs::perms mode_0755 = static_cast<fs::perms>(0755);

// With a umask of 077, a folder requested as 0755 would end up as 0700, which the mode checks
// below would report.
TEST_F(StaticExport, WritesEachPathsBodyUnderItsFileName) {
  // A narrow umask must not narrow the folders the export makes.
  mode_t saved = umask(077);
  // The list mixes the naming cases: "/" becomes index.html, a name without an extension gains
  // .html, one with an extension stays, and a trailing slash is dropped before .html is added.
  // "/web" yields a bare folder, and "/about" appears twice.
  auto error = generate_static_site(
      site(), (root_ / "out").string(),
      {"/", "/about", "/app.js", "/app-worker.js", "/manifest.webmanifest", "/app.css",
       "/app-runtime.js", "/web", "/missing", "/blog/first/", "/about"},
      public_url);
  // The umask belongs to the whole process, so it is restored before the ASSERT, which would leave
  // the function early on failure.
  umask(saved);
  ASSERT_EQ(error, "");

  auto out = root_ / "out";
  std::map<std::string, std::string> expected = {
      {"index.html", "body of /"},
      {"about.html", "body of /about"},
      {"app.js", "body of /app.js"},
      {"app-worker.js", "body of /app-worker.js"},
      {"manifest.webmanifest", "body of /manifest.webmanifest"},
      {"app.css", "body of /app.css"},
      {"app-runtime.js", "body of /app-runtime.js"},
      {"missing.html", "body of /missing"},
      {"blog/first.html", "body of /blog/first/"},
  };
  // Every file comes with its gzip and brotli forms, which read back as the file.
  std::map<std::string, std::string> found;
  std::map<std::string, std::string> found_gzip;
  std::map<std::string, std::string> found_brotli;
  // The walk visits folders as well as files. Names are taken relative to the output folder, so
  // nested files get keys such as "blog/first.html".
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    auto name = fs::relative(entry.path(), out).string();
    if (entry.is_directory()) {
      EXPECT_EQ(mode(entry.path()), mode_0755) << name;
      EXPECT_TRUE(name == "web" || name == "blog") << name;
    } else if (name.ends_with(".gz")) {
      // Dropping three characters turns "index.html.gz" into "index.html", so the decoded forms
      // can be compared with the same expected map. In zlib's convention 15 is the largest window
      // and the added 16 selects the gzip wrapper. Data that won't decode becomes a marker text
      // and shows up as a mismatch.
      found_gzip[name.substr(0, name.size() - 3)] =
          test_support::inflate_bytes(read(entry.path()), 16 + 15).value_or("(not gzip)");
    } else if (name.ends_with(".br")) {
      found_brotli[name.substr(0, name.size() - 3)] =
          test_support::brotli_decompressed(read(entry.path())).value_or("(not brotli)");
    } else {
      found[name] = read(entry.path());
    }
  }
  // Comparing whole maps catches an unexpected file as well as a missing one.
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found_gzip, expected);
  EXPECT_EQ(found_brotli, expected);
  EXPECT_TRUE(fs::is_empty(out / "web"));
  EXPECT_EQ(mode(out), mode_0755);
  EXPECT_EQ(calls_["/about"], 1) << "duplicates count once";
  // Looking up with count() leaves the map unchanged, whereas operator[] would insert a zero
  // entry.
  EXPECT_EQ(calls_.count("/web"), 0u);
  EXPECT_EQ(hosts_["/"], "orbelune.example:8443");
}

TEST_F(StaticExport, LeavesAnExistingWebFolderAndOtherFilesAlone) {
  fs::create_directories(root_ / "web");
  // A mode other than the 0755 given to new folders reveals whether the export touches the
  // permissions of one it finds.
  fs::permissions(root_ / "web", static_cast<fs::perms>(0700));
  std::ofstream(root_ / "web" / "kept.txt") << "mine";
  std::ofstream(root_ / "notes.txt") << "also mine";
  // The old text is longer than the new body, so a write without truncation would leave its tail
  // behind. The temporary stream closes at the end of the statement, so the text is on disk before
  // the export runs.
  std::ofstream(root_ / "about.html") << "an older copy, longer than the new one";
  std::ofstream(root_ / "about.html.gz") << "an older copy's compressed form";

  ASSERT_EQ(generate_static_site(site(), root_.string(), {"/web", "/about"}, public_url), "");
  EXPECT_EQ(read(root_ / "web" / "kept.txt"), "mine");
  EXPECT_EQ(mode(root_ / "web"), static_cast<fs::perms>(0700));
  EXPECT_EQ(read(root_ / "notes.txt"), "also mine");
  EXPECT_EQ(read(root_ / "about.html"), "body of /about");
  EXPECT_EQ(test_support::inflate_bytes(read(root_ / "about.html.gz"), 16 + 15), "body of /about")
      << "a sibling from an older copy is rewritten with the file";
}

// A file server must never name the new version beside the old version's files, nor the old
// beside the new: the file that names it is gone while any other is written.
TEST_F(StaticExport, TheFileWrittenLastIsRemovedFirst) {
  fs::create_directories(root_);
  std::ofstream(root_ / "worker.js") << "the old version";
  std::ofstream(root_ / "worker.js.br") << "its old form";
  StaticCopy copy;
  // The file to be written last stands first in the list, so the order seen below must come from
  // written_last and not from the list.
  copy.paths = {"/worker.js", "/", "/about", "/web"};
  copy.written_last = "/worker.js";
  std::vector<std::string> asked;
  auto marker_seen = [&](const Request& request, const std::string& peer) {
    std::string target(request.target());
    asked.push_back(target.substr(public_url.size()));
    // The check runs while a page is being asked for, so the old file and its brotli form must
    // already be gone before the first other page is produced.
    if (asked.back() != "/worker.js") {
      EXPECT_FALSE(fs::exists(root_ / "worker.js")) << asked.back();
      EXPECT_FALSE(fs::exists(root_ / "worker.js.br")) << asked.back();
    }
    // Each call builds a new handler, but the records live in the fixture and so add up across
    // calls.
    return site()(request, peer);
  };
  ASSERT_EQ(generate_static_site(marker_seen, root_.string(), copy, public_url), "");
  EXPECT_EQ(asked, (std::vector<std::string>{"/", "/about", "/worker.js"}));
  EXPECT_EQ(read(root_ / "worker.js"), "body of /worker.js");
  EXPECT_EQ(test_support::brotli_decompressed(read(root_ / "worker.js.br")), "body of /worker.js");
}

TEST_F(StaticExport, StopsAtTheFirstFailureAndKeepsWhatWasWritten) {
  // A folder where the file should go can't be opened for writing, even by root.
  fs::create_directories(root_ / "app.js");
  // The failing path stands in the middle: "/" shows that earlier output stays, "/app.css" that
  // later output is never begun.
  auto error =
      generate_static_site(site(), root_.string(), {"/", "/app.js", "/app.css"}, public_url);
  EXPECT_NE(error.find("app.js"), std::string::npos) << error;
  EXPECT_NE(error.find("directory"), std::string::npos) << error;
  EXPECT_EQ(read(root_ / "index.html"), "body of /");
  EXPECT_FALSE(fs::exists(root_ / "app.css"));
}

TEST_F(StaticExport, RefusesPathsThatCouldLeaveTheFolder) {
  // The target sits one level below root_, so "/../escape" would land in root_ itself, where the
  // checks after the loop can find it and TearDown removes it.
  fs::create_directories(root_ / "inner");
  using namespace std::string_literals;
  // The s suffix keeps the zero byte inside the last path, making it four characters long. As a
  // plain C string it would end at "/x" and test nothing unusual.
  for (const auto& path : {"/../escape"s, "/a/../../escape"s, "relative"s, ""s, "/.."s, "/x\0y"s}) {
    SCOPED_TRACE(path);
    EXPECT_NE(generate_static_site(site(), (root_ / "inner").string(), {path}, public_url), "");
  }
  EXPECT_FALSE(fs::exists(root_ / "escape.html"));
  EXPECT_FALSE(fs::exists(root_ / "escape"));
  EXPECT_TRUE(fs::is_empty(root_ / "inner"));
}

TEST_F(StaticExport, AnEmptyDirectoryMeansTheWorkingOne) {
  fs::create_directories(root_);
  // The working directory is shared by the whole process, so it is put back before any assertion
  // can end the test, and before TearDown deletes the folder.
  auto saved = fs::current_path();
  fs::current_path(root_);
  auto error = generate_static_site(site(), "", {"/"}, public_url);
  fs::current_path(saved);
  ASSERT_EQ(error, "");
  EXPECT_EQ(read(root_ / "index.html"), "body of /");
}

TEST_F(StaticExport, AcceptsOnlyAHostsRootAsThePublicAddress) {
  // A trailing slash names the root as well.
  ASSERT_EQ(generate_static_site(site(), root_.string(), {"/about"}, std::string(public_url) + "/"),
            "");
  EXPECT_EQ(read(root_ / "about.html"), "body of /about");

  for (std::string_view refused :
       {"", "orbelune.example", "//orbelune.example", "ftp://orbelune.example", "https://",
        "https://orbelune.example/site", "https://orbelune.example/?v=1",
        "https://orbelune.example/#top", "https://user@orbelune.example",
        "https://orbelune .example"}) {
    SCOPED_TRACE(refused);
    // The accepted export above created root_, so it is removed before each refused address;
    // otherwise the existence check would find the earlier output.
    fs::remove_all(root_);
    auto error = generate_static_site(site(), root_.string(), {"/"}, refused);
    EXPECT_NE(error.find("public address"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(root_)) << "nothing is written for an address it cannot name";
  }
}

}  // namespace
