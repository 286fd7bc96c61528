// The owner's program for new comments, run for real: by the hook in this process, and by the
// orbelune-api program as ORBELUNE_API_ON_COMMENT names it.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "api/comment_hook.h"
#include "api/store.h"
#include "tests/api/api_process_support.h"

namespace {

using namespace orbelune::entity;

using namespace api_process;
using testing::HasSubstr;
using testing::Not;

// A shell script in `folder`, where it also keeps what it is told to: its folder is written
// into it, since the program gets no arguments.
fs::path write_script(const test_support::TempFolder& folder, const std::string& body) {
  fs::path script = folder / "on-comment";
  test_support::write_file(script, "#!/bin/sh\ndir='" + folder.path().string() + "'\n" + body);
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

std::size_t files_starting_with(const fs::path& folder, const std::string& prefix) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(prefix)) ++count;
  return count;
}

TEST(CommentHookTest, RunsAFewProgramsAtOnceAndCountsTheCommentsItCannotQueue) {
  test_support::TempFolder folder{"orbelune-hook"};
  // Each run marks its start and waits for the test to let it end.
  fs::path script = write_script(folder, R"sh(id=$(sed 's/.*"id":"\([^"]*\)".*/\1/')
: > "$dir/started-$id"
while [ ! -e "$dir/release" ]; do sleep 0.01; done
)sh");
  std::mutex mutex;
  std::vector<std::string> lines;
  auto logged = [&] {
    std::lock_guard lock(mutex);
    return testing::PrintToString(lines);
  };
  {
    api::CommentHook hook(
        script, api::Moderation::off,
        {.deadline = std::chrono::seconds(60), .most_running = 2, .most_waiting = 1},
        [&](std::string_view line) {
          std::lock_guard lock(mutex);
          lines.emplace_back(line);
        });
    auto comment = [](const std::string& id) {
      Comment stored;
      stored.ID = id;
      stored.Name = "Ada";
      stored.Message = "hi";
      return stored;
    };
    auto started = [&](const std::string& id) {
      return api_test::eventually([&] { return fs::exists(folder / ("started-" + id)); },
                                  test_support::program_patience);
    };
    // Two run, one waits, and the fourth finds no room; none of it holds up the caller.
    hook.notify(comment("c1"));
    ASSERT_TRUE(started("c1"));
    hook.notify(comment("c2"));
    ASSERT_TRUE(started("c2"));
    hook.notify(comment("c3"));
    hook.notify(comment("c4"));
    EXPECT_EQ(hook.dropped(), 1u);
    EXPECT_EQ(files_starting_with(folder.path(), "started-"), 2u);
    test_support::write_file(folder / "release", "");
    ASSERT_TRUE(started("c3"));
  }
  EXPECT_FALSE(fs::exists(folder / "started-c4"));
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 2u) << logged();
  EXPECT_THAT(lines[0], HasSubstr("comment c4 is not handed over"));
  EXPECT_THAT(lines[1], HasSubstr("1 comment was not handed over while the queue was full"));
}

TEST(CommentHookTest, WritesEveryMemberOfTheCommentAndWhetherItIsHeld) {
  Comment comment;
  comment.ID = "abc";
  comment.Name = "Ada \"A\"";
  comment.Message = "line\nbreak";
  comment.PostDate.unix_seconds = 1700000000;
  EXPECT_EQ(api::comment_hook_json(comment, api::Moderation::hold),
            R"({"id":"abc","name":"Ada \"A\"","website":"","email":"","message":"line\nbreak",)"
            R"("time":"2023-11-14T22:13:20Z","held":true})"
            "\n");
}

class ApiCommentHookTest : public testing::Test {
 protected:
  test_support::TempFolder folder{"orbelune-api-hook"};
  Settings settings{{"ORBELUNE_API_DB", (folder / "api.db").string()},
                    {"ORBELUNE_API_RATE", "1000"}};
  unsigned short port = 0;

  // An existing database, so that the API's output holds only what the program's runs make
  // it say, not the line a first start on a new file adds.
  void SetUp() override { ASSERT_TRUE(api::Store::open((folder / "api.db").string())); }
};

TEST_F(ApiCommentHookTest, HandsEachStoredCommentToTheProgramWithNoneOfTheApisDescriptors) {
  settings["ORBELUNE_API_ON_COMMENT"] = write_script(folder, R"(ls -l /proc/$$/fd > "$dir/fds.txt"
cat > "$dir/comment.part"
mv "$dir/comment.part" "$dir/comment.json"
)");
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  ASSERT_EQ(exchange(port, http::verb::post, "/comment",
                     R"({"name":"Ada","message":"hi \"there\"\nbye","email":"ada@example.org",)"
                     R"("website":"https://ada.example/"})")
                .body(),
            "ok");
  ASSERT_TRUE(api_test::eventually([&] { return fs::exists(folder / "comment.json"); },
                                   test_support::program_patience))
      << api->output();
  std::string json = test_support::read_file(folder / "comment.json");
  auto given = decode_comments("[" + json + "]");
  ASSERT_TRUE(given) << given.error() << json;
  auto served = decode_comments(exchange(port, http::verb::get, "/comment").body());
  ASSERT_TRUE(served && served->size() == 1u);
  Comment expected = (*served)[0];
  expected.Email = "ada@example.org";  // the owner's program is told what the public isn't
  EXPECT_EQ(given->at(0), expected);
  EXPECT_THAT(json, HasSubstr(R"("held":false)"));

  // Its input is the pipe; the API's sockets and database stay the API's.
  std::string descriptors = test_support::read_file(folder / "fds.txt");
  EXPECT_THAT(descriptors, HasSubstr(" 0 -> pipe:"));
  EXPECT_THAT(descriptors, Not(HasSubstr("socket:")));
  EXPECT_THAT(descriptors, Not(HasSubstr("api.db")));
  EXPECT_EQ(api->terminate(), 0) << api->output();
  EXPECT_EQ(api->output(), "");
}

TEST_F(ApiCommentHookTest, KillsAProgramPastItsDeadlineAndLogsEachFailureOnADatedLine) {
  fs::path script = write_script(folder, R"sh(case "$(cat)" in
  *'"message":"hang"'*) echo $$ > "$dir/hung.pid"; exec sleep 300 ;;
  *'"message":"fail"'*) exit 3 ;;
  *'"message":"crash"'*) kill -SEGV $$ ;;
esac
)sh");
  settings["ORBELUNE_API_ON_COMMENT"] = script;
  settings["ORBELUNE_API_ON_COMMENT_TIMEOUT"] = "1";
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  auto logs = [&](const std::string& failure) {
    return api_test::eventually([&] { return api->output().find(failure) != std::string::npos; },
                                test_support::program_patience);
  };
  auto post = [&](const std::string& message) {
    return exchange(port, http::verb::post, "/comment", comment_json("Ada", message)).body();
  };

  ASSERT_EQ(post("hang"), "ok");
  ASSERT_TRUE(api_test::eventually([&] { return fs::exists(folder / "hung.pid"); },
                                   test_support::program_patience));
  // The API answers as ever meanwhile.
  EXPECT_EQ(messages(port), std::vector<std::string>{"hang"});
  EXPECT_TRUE(logs("still running after 1 s; killed")) << api->output();
  pid_t hung = std::stoi(test_support::read_file(folder / "hung.pid"));
  EXPECT_EQ(::kill(hung, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  ASSERT_EQ(post("fail"), "ok");
  EXPECT_TRUE(logs("exited with status 3")) << api->output();
  ASSERT_EQ(post("crash"), "ok");
  EXPECT_TRUE(logs("ended by signal SEGV")) << api->output();
  fs::rename(script, folder / "moved");
  ASSERT_EQ(post("gone"), "ok");
  EXPECT_TRUE(logs("cannot start: No such file or directory")) << api->output();
  EXPECT_EQ(messages(port), (std::vector<std::string>{"gone", "crash", "fail", "hang"}));
  EXPECT_EQ(api->terminate(), 0) << api->output();

  // One dated line each, naming the setting, the program and the comment.
  const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ORBELUNE_API_ON_COMMENT: )" +
                        script.string() + R"( for comment [0-9a-f]{32}: [^\n]+\n)");
  std::string output = api->output();
  auto found = std::distance(std::sregex_iterator(output.begin(), output.end(), line),
                             std::sregex_iterator());
  EXPECT_EQ(found, 4) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 4) << output;
}

}  // namespace
