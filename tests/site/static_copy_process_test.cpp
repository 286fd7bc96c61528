// The program writing its static copy: how a deploy script learns that the copy failed, and
// where the copy says its pages live.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::program_patience;
using test_support::read_file;
using test_support::write_file;
using testing::HasSubstr;

const std::regex dated_line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)");

using test_support::free_port;

class StaticCopyProcess : public testing::Test {
 protected:
  StaticCopyProcess() {
    fs::create_directory_symlink(fs::path(ORBELUNE_SOURCE_DIR) / "web", folder_ / "web");
  }

  test_support::ChildProcess run(std::map<std::string, std::string> settings) {
    return test_support::ChildProcess(
        {.program = ORBELUNE_SERVER_BINARY,
         .folder = folder_.path(),
         .drop_names = {"GEN_STATIC_SITE", "ORBELUNE_ADDRESS", "ORBELUNE_PUBLIC_URL", "API_URL"},
         .set = std::move(settings),
         .error_file = folder_ / ("stderr-" + std::to_string(++runs_) + ".txt")});
  }

  // Runs the program in the copy-only mode; returns its exit code and what it wrote to stderr.
  std::pair<int, std::string> generate(std::map<std::string, std::string> settings = {}) {
    settings["GEN_STATIC_SITE"] = "true";
    settings["ORBELUNE_ADDRESS"] = "127.0.0.1:" + std::to_string(free_port());
    auto process = run(settings);
    auto code = process.wait_for_exit(program_patience);
    EXPECT_TRUE(code) << "still running with GEN_STATIC_SITE=true";
    if (!code) process.kill(SIGKILL);
    return {code.value_or(-1), read_file(process.error_file())};
  }

  fs::path copy() const { return folder_ / "staticsite"; }

  test_support::TempFolder folder_{"static-copy-process-test"};
  int runs_ = 0;
};

// Root may write into read-only folders, so the failures are ones that hold for root too: a full
// disk (a file that is /dev/full) and a file standing where a folder must be.
TEST_F(StaticCopyProcess, AFailedOrPartialCopyIsADatedLineAndExitCode1) {
  struct Case {
    std::string name;
    std::function<void()> spoil;
    std::string in_error;
    std::string written_before;  // a file of the copy written before the failure, if any
  };
  const Case cases[] = {
      {"a full disk after the first page",
       [&] {
         fs::create_directories(copy());
         // Written whole under a temporary name, then renamed into place.
         fs::create_symlink("/dev/full", copy() / "about.html.part");
       },
       "about.html", "index.html"},
      {"a file where the copy's folder goes", [&] { write_file(copy(), "not a folder"); },
       "staticsite", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(copy());
    c.spoil();
    auto [code, error] = generate();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(std::regex_match(error, dated_line)) << error;
    EXPECT_THAT(error, HasSubstr(c.in_error));
    if (!c.written_before.empty()) {
      EXPECT_THAT(read_file(copy() / c.written_before), HasSubstr("<html"));
    }
  }
}

TEST_F(StaticCopyProcess, AServingSiteIgnoresAFailedCopySilently) {
  fs::create_directories(copy());
  fs::create_symlink("/dev/full", copy() / "about.html");
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto port = free_port();
    auto process = run({{"ORBELUNE_ADDRESS", "127.0.0.1:" + std::to_string(port)}});
    if (!process.wait_until_accepting(port)) continue;  // lost the port to someone else
    process.kill(SIGTERM);
    EXPECT_EQ(process.wait_for_exit(program_patience), 0);
    EXPECT_EQ(read_file(process.error_file()), "");
    return;
  }
  FAIL() << "the server never accepted connections";
}

TEST_F(StaticCopyProcess, PagesNameThemselvesAtThePublicAddress) {
  auto og_url = [&](const fs::path& page) {
    std::smatch match;
    auto html = read_file(copy() / page);
    std::regex_search(html, match, std::regex(R"re(<meta property="og:url" content="([^"]*)")re"));
    return match.size() > 1 ? match[1].str() : "(none)";
  };
  ASSERT_EQ(generate(), std::make_pair(0, std::string()));
  EXPECT_EQ(og_url("about.html"), "http://localhost:8000/about");

  ASSERT_EQ(generate({{"ORBELUNE_PUBLIC_URL", "https://orbelune.example"}}),
            std::make_pair(0, std::string()));
  EXPECT_EQ(og_url("index.html"), "https://orbelune.example/");
  EXPECT_EQ(og_url("galaxies.html"), "https://orbelune.example/galaxies");

  auto [code, error] = generate({{"ORBELUNE_PUBLIC_URL", "https://orbelune.example/site"}});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(std::regex_match(error, dated_line)) << error;
  EXPECT_THAT(error, HasSubstr("https://orbelune.example/site"));
}

}  // namespace
