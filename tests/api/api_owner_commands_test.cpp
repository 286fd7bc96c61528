// The owner's commands of orbelune-api, each run as its own process on the database a real API
// process is serving at the same time, which shows the change in its next answer.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/schema.h"
#include "api/sqlite.h"
#include "api/store.h"
#include "entity/blogpost.h"
#include "tests/api/api_process_support.h"

// Starts a real server on a temporary database before each test body, then spawns the same binary
// again with the words of an owner command and compares three views of the result: exit status,
// printed text and what the server answers over HTTP. The server and the commands share nothing
// but the database file, so a change seen in an HTTP answer must have travelled through it. Status
// 0 means done, 1 a request refused with the data left as it was, and 2 a misused command line.
// The fixture's folder also holds the backups, because commands run with it as working directory.
// Tests finish by terminating the server and expecting 0, with its log as the failure message.
extern char** environ;

namespace {

using namespace orbelune::entity;

using namespace api_process;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// What one finished command left behind. The status is the exit code, 128 plus the signal number
// if a signal ended it, or -1 if it could not be spawned.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Gives every test its own folder, database and running server. GoogleTest builds a new fixture
// object for each test, so no comments or posts carry over from one to the next.
class ApiOwnerCommandsTest : public testing::Test {
 protected:
  // `orbelune-api` with `arguments`, on this test's database, to its end.
  Ran command(const std::vector<std::string>& arguments) {
    // The program path comes first because it serves both as argv[0] and as the file to run:
    // posix_spawn, unlike posix_spawnp, does not search PATH.
    std::vector<std::string> words{ORBELUNE_API_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, so that vector must not grow or change from
    // here until the spawn. The same holds for `variables` and `envp` below.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      // Settings from the developer's own shell must not reach the command. This also means a
      // command never sees the fixture's `settings`, such as the moderation mode; it gets the
      // database path alone.
      if (!std::string_view(*entry).starts_with("ORBELUNE_API_")) variables.emplace_back(*entry);
    }
    // The path is read at each call, so a test can point later commands at another file by
    // assigning `database`.
    variables.push_back("ORBELUNE_API_DB=" + database.string());
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Every call truncates and reuses these two files, so commands of one test must run one after
    // the other.
    auto out_file = folder / "out.txt", err_file = folder / "err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Lets tests name files relatively: `backup copy.db` writes to the test's folder, where the
    // test then finds it as `folder / "copy.db"`.
    posix_spawn_file_actions_addchdir_np(&files, folder.path().c_str());
    pid_t pid = 0;
    Ran run;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      // A signal arriving in the test process can interrupt the wait without the child having
      // ended, so only that error repeats the call.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // Follows the shell's convention: a command killed by SIGKILL, signal 9, gives 137, which no
      // test can mistake for the statuses 0, 1 and 2.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    // Read only after the child was reaped, when all it wrote is in the files.
    run.out = test_support::read_file(out_file);
    run.err = test_support::read_file(err_file);
    return run;
  }

  // Each comment's id, as the comments command lists them, newest first.
  std::vector<std::string> listed_ids(const std::string& listing) {
    std::vector<std::string> ids;
    std::istringstream lines(listing);
    // An empty listing gives no ids at all, since the first getline already fails. A line without
    // a tab would be taken whole.
    for (std::string line; std::getline(lines, line);)
      ids.push_back(line.substr(0, line.find('\t')));
    return ids;
  }

  void SetUp() override {
    // Also fills in `port`, which every HTTP request of the tests needs. If no server comes up,
    // the fatal assertion keeps the test body from running.
    api = start_api(folder.path(), settings, port);
    ASSERT_TRUE(api);
  }

  // Must stay the first member: `database` and `settings` are built from it, and as members are
  // destroyed in reverse order, the server is gone before its folder is.
  test_support::TempFolder folder{"orbelune-api-owner"};
  fs::path database = folder / "api.db";
  // A rate that lets a test post all the comments it needs from its one address.
  Settings settings{{"ORBELUNE_API_DB", database.string()}, {"ORBELUNE_API_RATE", "1000"}};
  unsigned short port = 0;
  std::unique_ptr<ApiProcess> api;
};

TEST_F(ApiOwnerCommandsTest, ListsCommentsNewestFirstAndRemovesThemFromTheServedList) {
  // Escaped as JSON: a line break, and an escape sequence that would clear a terminal.
  for (const char* message : {"first", "second\\nand more", "spam\\u001b[2J"}) {
    // comment_json pastes its arguments in unescaped, so the backslash sequences reach the server
    // as JSON escapes and are decoded there into a real tab, line break and escape character.
    ASSERT_EQ(
        exchange(port, http::verb::post, "/comment", comment_json("Ada\\tB", message)).result(),
        http::status::ok);
  }
  Ran all = command({"comments"});
  ASSERT_EQ(all.status, 0) << all.err;
  auto ids = listed_ids(all.out);
  ASSERT_EQ(ids.size(), 3u) << all.out;
  auto served = decode_comments(exchange(port, http::verb::get, "/comment").body());
  ASSERT_TRUE(served);
  // The command and the server read the records separately, so this checks that both use the same
  // order.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ids[i], (*served)[i].ID);
  // Only the first line, and visitors' control characters never reach the terminal.
  EXPECT_THAT(all.out, HasSubstr("\tAda\xEF\xBF\xBD"
                                 "B\t\tsecond\n"));
  // EF BF BD is U+FFFD in UTF-8. It replaces the escape character alone, and `[2J` stays as
  // ordinary text. The literal above is split because a B directly after \xBD would be read as
  // another hex digit.
  EXPECT_THAT(all.out, HasSubstr("\tspam\xEF\xBF\xBD[2J\n"));
  EXPECT_THAT(all.out, Not(HasSubstr("\x1b")));

  Ran newest = command({"comments", "--limit", "1"});
  EXPECT_EQ(listed_ids(newest.out), std::vector<std::string>{ids[0]});

  std::string digest = exchange(port, http::verb::get, "/commenthash").body();
  // One id exists and the other does not. The error must name the unknown one, and the existing
  // comment must survive.
  Ran missing = command({"delete-comment", ids[0], "no-such-id"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("no-such-id"));
  EXPECT_EQ(messages(port).size(), 3u);  // all or nothing

  // Naming an id twice is no error: the second mention must not count as unknown. With the newest
  // and the oldest gone, only the middle comment is left.
  Ran deleted = command({"delete-comment", ids[0], ids[2], ids[0]});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(messages(port), std::vector<std::string>{"second\nand more"});
  std::string list = exchange(port, http::verb::get, "/comment").body();
  std::string renewed = exchange(port, http::verb::get, "/commenthash").body();
  EXPECT_NE(renewed, digest);
  // The digest is the SHA-256 of the exact body of the list, plus a line break. Comparing with a
  // fresh hash shows that it was renewed to fit the new list, not merely changed.
  EXPECT_EQ(renewed, api_test::sha256_hex(list) + "\n");
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, ShowsTheOwnerTheEmailAddressesThePublicListLeavesOut) {
  ASSERT_EQ(exchange(port, http::verb::post, "/comment",
                     R"({"name":"Ada","message":"hi","email":"ada@example.org"})")
                .result(),
            http::status::ok);
  std::string list = exchange(port, http::verb::get, "/comment").body();
  EXPECT_THAT(list, Not(HasSubstr("ada@example.org")));
  // The digest covers the public body, without the address, so that a client hashing the list it
  // received gets the same value.
  EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(),
            api_test::sha256_hex(list) + "\n");
  Ran listed = command({"comments"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The address has a column of its own between name and message; it stays empty for a comment
  // that has none.
  EXPECT_THAT(listed.out, HasSubstr("\tAda\tada@example.org\thi\n"));
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, FindsCommentsByAuthorWebsiteOrTextInAnyCase) {
  // The word casino stands in two messages but in only one name, so a search that mixed up its
  // fields would list the wrong people.
  for (
      const char* comment :
      {R"({"name":"Casino Bob","message":"Win BIG at the CASINO","website":"https://win.example/"})",
       R"({"name":"Ada","message":"100% real, my_friend"})",
       R"({"name":"Bo","message":"Great site","website":"https://BO.example/"})",
       R"({"name":"Cy","message":"casino? no thanks"})"}) {
    ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment).result(), http::status::ok);
  }
  // The names the search lists, newest first.
  auto found = [&](std::vector<std::string> search) {
    search.insert(search.begin(), "comments");
    Ran run = command(search);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      // Skips two columns to reach the name. In `id7⇥x⇥Bo⇥⇥Great site`, with ⇥ for a tab, the
      // second tab is at 5, so the name starts at 6 and ends before the tab at 8: `Bo`. A tab
      // inside a name cannot upset this, as the listing replaces it.
      auto name = line.find('\t', line.find('\t') + 1) + 1;
      names.push_back(line.substr(name, line.find('\t', name) - name));
    }
    return names;
  };
  using Names = std::vector<std::string>;
  // Several filters must all match: `casino` with author `y` leaves only Cy. Read as wildcards,
  // `%` and `_` would list all four comments, and `a%r` would find Ada's message through the `a`
  // of real and the `r` of friend.
  const std::vector<std::pair<std::vector<std::string>, Names>> searches = {
      {{"--text", "casino"}, {"Cy", "Casino Bob"}},
      {{"--author", "CASINO"}, {"Casino Bob"}},
      {{"--website", "bo.example"}, {"Bo"}},
      {{"--text", "casino", "--author", "c"}, {"Cy", "Casino Bob"}},
      {{"--text", "casino", "--author", "y"}, {"Cy"}},
      {{"--text", "casino", "--limit", "1"}, {"Cy"}},
      // The owner's text is found as typed: LIKE's wildcards and quotes are no syntax here.
      {{"--text", "%"}, {"Ada"}},
      {{"--text", "_"}, {"Ada"}},
      {{"--text", "a%r"}, {}},
      {{"--author", "' OR 1=1 --"}, {}},
      {{"--website", "\\"}, {}},
  };
  for (const auto& [search, names] : searches) {
    EXPECT_EQ(found(search), names) << testing::PrintToString(search);
  }
  EXPECT_EQ(messages(port).size(), 4u);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, DeletesAllThatASearchFindsOnlyWhenConfirmedAndAtOnce) {
  for (int i = 0; i < 20; ++i) {
    // Odd numbers are posted as Spammer and even ones as Ada, ten each with the same kind of text.
    // Only a search that respects the author as well can find 10 instead of 20.
    ASSERT_EQ(exchange(port, http::verb::post, "/comment",
                       comment_json(i % 2 ? "Spammer" : "Ada", "cheap casino " + std::to_string(i)))
                  .result(),
              http::status::ok);
  }
  ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Bo", "hello")).result(),
            http::status::ok);
  const std::string before = exchange(port, http::verb::get, "/commenthash").body();
  // Without `--yes` the command just counts, in public and held comments, and names the option
  // that would carry it out. The unchanged digest shows that nothing was removed.
  Ran counted = command({"delete", "--text", "CASINO", "--author", "spam"});
  EXPECT_EQ(counted.status, 0) << counted.err;
  EXPECT_THAT(counted.out, HasSubstr("10 comments found (10 public, 0 held)"));
  EXPECT_THAT(counted.out, HasSubstr("--yes"));
  EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(), before);

  // Visitors asking meanwhile see the list before or after, never a part of the removal.
  std::set<std::string> digests;
  std::atomic<bool> asking{true};
  // Only this thread touches `digests` until it is joined, so the set needs no lock; the atomic
  // flag is all that the two threads share.
  std::thread visitor([&] {
    while (asking) digests.insert(exchange(port, http::verb::get, "/commenthash").body());
  });
  Ran deleted = command({"delete", "--text", "CASINO", "--author", "spam", "--yes"});
  std::string after = exchange(port, http::verb::get, "/commenthash").body();
  asking = false;
  // Joined before the next fatal assertion, which would return from the test: destroying a
  // std::thread that is still joinable ends the whole program.
  visitor.join();
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "removed 10 comments\n");
  EXPECT_NE(after, before);
  // With the two legitimate states taken out, whatever remains is the digest of a half-finished
  // removal. Erasing a value the visitor never saw does nothing.
  digests.erase(before);
  digests.erase(after);
  EXPECT_TRUE(digests.empty()) << testing::PrintToString(digests);
  auto left = messages(port);
  // 21 comments were posted and 10 removed. Bo's is the newest, hence the front, and Ada's ten
  // survive although their text matches.
  EXPECT_EQ(left.size(), 11u);
  EXPECT_EQ(left.front(), "hello");
  EXPECT_EQ(std::count_if(left.begin(), left.end(),
                          [](const std::string& m) { return m.starts_with("cheap casino"); }),
            10);
  Ran none = command({"delete", "--author", "spammer", "--yes"});
  EXPECT_EQ(none.out, "removed 0 comments\n");
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

// The same API, holding new comments for the owner.
class ApiModerationTest : public ApiOwnerCommandsTest {
 protected:
  // Set in the constructor because SetUp, which GoogleTest calls afterwards, hands the settings to
  // the server as it starts.
  ApiModerationTest() { settings["ORBELUNE_API_MODERATION"] = "hold"; }

  // Posts a comment and returns its id, which the server's answer `ok` does not give. The id is
  // taken from the newest held comment, so it is right only if nothing else posts meanwhile. If
  // nothing is held, at() throws and the test fails.
  std::string post(const std::string& name, const std::string& message) {
    EXPECT_EQ(exchange(port, http::verb::post, "/comment",
                       R"({"name":")" + name + R"(","message":")" + message +
                           R"(","email":"me@example.org"})")
                  .body(),
              "ok");
    return listed_ids(command({"pending", "--limit", "1"}).out).at(0);
  }
  std::string digest() { return exchange(port, http::verb::get, "/commenthash").body(); }
};

TEST_F(ApiModerationTest, ShowsNewCommentsOnlyOnceTheOwnerApprovesThem) {
  // The digest of the list without comments, kept for checking that held ones do not show even
  // through a changed digest.
  const std::string empty = digest();
  std::string first = post("Ada", "first");
  std::string second = post("Bo", "second");
  EXPECT_EQ(messages(port), std::vector<std::string>{});
  EXPECT_EQ(digest(), empty);
  EXPECT_EQ(command({"comments"}).out, "");
  Ran pending = command({"pending"});
  ASSERT_EQ(pending.status, 0) << pending.err;
  EXPECT_EQ(listed_ids(pending.out), (std::vector<std::string>{second, first}));
  EXPECT_THAT(pending.out, HasSubstr("\tAda\tme@example.org\tfirst\n"));
  EXPECT_EQ(listed_ids(command({"pending", "--author", "bo"}).out),
            std::vector<std::string>{second});

  Ran approved = command({"approve", first});
  ASSERT_EQ(approved.status, 0) << approved.err;
  EXPECT_EQ(approved.out, "approved 1 comment\n");
  EXPECT_EQ(messages(port), std::vector<std::string>{"first"});
  const std::string shown = digest();
  EXPECT_NE(shown, empty);
  EXPECT_EQ(listed_ids(command({"comments"}).out), std::vector<std::string>{first});

  // A rejected comment was never public: the list and its digest stay.
  Ran rejected = command({"reject", second});
  ASSERT_EQ(rejected.status, 0) << rejected.err;
  EXPECT_EQ(command({"pending"}).out, "");
  EXPECT_EQ(messages(port), std::vector<std::string>{"first"});
  EXPECT_EQ(digest(), shown);

  // An id that is no held comment changes nothing, also for the others named with it.
  std::string third = post("Cy", "third");
  // The two reasons tell the owner apart what happened: `first` was approved and is public, while
  // `second` was rejected and no longer exists. `third` is valid in both rows that name it, so
  // only its companion can cause the refusal.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{"approve", first}, "public already, not held: " + first},
      {{"reject", first}, "public already, not held: " + first},
      {{"approve", second}, "no comment has the id " + second},
      {{"reject", third, "no-such-id"}, "no comment has the id no-such-id"},
      {{"approve", third, first}, "public already, not held: " + first},
  };
  for (const auto& [words, reason] : refusals) {
    Ran refused = command(words);
    EXPECT_EQ(refused.status, 1) << testing::PrintToString(words);
    EXPECT_THAT(refused.err, HasSubstr(reason)) << testing::PrintToString(words);
    EXPECT_THAT(refused.err, HasSubstr("nothing was changed"));
  }
  // Still held, though one refused command would have rejected it and another approved it.
  EXPECT_EQ(listed_ids(command({"pending"}).out), std::vector<std::string>{third});
  EXPECT_EQ(digest(), shown);

  // A removal by search takes held comments too, and leaves the public list as it is.
  Ran counted = command({"delete", "--text", "THIRD"});
  EXPECT_THAT(counted.out, HasSubstr("1 comment found (0 public, 1 held)"));
  EXPECT_EQ(command({"delete", "--text", "THIRD", "--yes"}).out, "removed 1 comment\n");
  EXPECT_EQ(command({"pending"}).out, "");
  EXPECT_EQ(digest(), shown);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, AddsAndRemovesBlogPostsTheApiServes) {
  Ran added = command({"add-post", "--title", "Gophers & C++", "--author", "Corvash", "--path",
                       "/web/blocks/posts/gophers.html", "--time", "2026-03-04T05:06:07+02:00"});
  ASSERT_EQ(added.status, 0) << added.err;
  // The command prints the new post's id as its first line.
  std::string id = added.out.substr(0, added.out.find('\n'));
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts) << posts.error();
  ASSERT_EQ(posts->size(), 4u);  // the three seeded, and this one, the newest
  EXPECT_EQ((*posts)[0].ID, id);
  EXPECT_EQ((*posts)[0].Title, "Gophers & C++");
  EXPECT_EQ((*posts)[0].Path, "/web/blocks/posts/gophers.html");
  // The offset is converted to UTC: 05:06:07 at +02:00 is 03:06:07Z.
  EXPECT_EQ(*pwa::format_rfc3339((*posts)[0].PostDate), "2026-03-04T03:06:07Z");

  // A full https address is accepted as well as a path of the site. Its date in 2000 keeps it from
  // becoming the newest post.
  Ran elsewhere = command({"add-post", "--title", "Elsewhere", "--author", "A", "--path",
                           "https://blog.example/post.html", "--time", "2000-01-01T00:00:00Z"});
  ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
  // Without `--time` the post is dated by the clock, so it comes first in the checks below as long
  // as the clock is past the 2026 date of the post above.
  Ran now = command({"add-post", "--title", "Now", "--author", "A", "--path", "/web/now.html"});
  ASSERT_EQ(now.status, 0) << now.err;
  std::string now_id = now.out.substr(0, now.out.find('\n'));
  Ran listed = command({"posts"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, StartsWith(now_id + "\t"));
  EXPECT_THAT(listed.out, HasSubstr("\t2026-03-04T03:06:07Z\tGophers & C++\tCorvash\t"
                                    "/web/blocks/posts/gophers.html\n"));
  EXPECT_THAT(listed.out, HasSubstr("\tElsewhere\tA\thttps://blog.example/post.html\n"));
  // One line for each post: three seeded and three added.
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 6);
  Ran deleted = command({"delete-post", id});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  ASSERT_EQ(posts->size(), 5u);
  EXPECT_EQ((*posts)[0].Title, "Now");
  for (const auto& post : *posts) EXPECT_NE(post.ID, id);
  // An unknown id is a refusal, status 1, and not a misuse, since the command line itself is well
  // formed.
  EXPECT_EQ(command({"delete-post", id}).status, 1);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, BacksUpAConsistentCopyWhileTheApiTakesComments) {
  ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "before")).result(),
            http::status::ok);
  std::atomic<bool> writing{true};
  // Keeps comments coming in for as long as the backup runs, so the copy is taken from a database
  // in use.
  std::thread writer([&] {
    for (int i = 0; writing; ++i) {
      exchange(port, http::verb::post, "/comment", comment_json("Bo", std::to_string(i)));
    }
  });
  Ran backup = command({"backup", "copy.db"});
  writing = false;
  // Stopped and joined before the status is asserted, because a fatal assertion would leave the
  // test with the thread still running.
  writer.join();
  ASSERT_EQ(backup.status, 0) << backup.err;

  // Opens the copy directly instead of through a command, to see that it is a complete database by
  // itself. The mode makes a missing copy an error rather than a new, empty file.
  auto copy = api::Store::open((folder / "copy.db").string(), api::OpenMode::existing_only);
  ASSERT_TRUE(copy) << copy.error();
  auto comments = (*copy)->find_comments(api::Visibility::public_only);
  ASSERT_TRUE(comments) << comments.error();
  // Must be fatal, as back() on an empty vector is undefined. The list runs newest first, so its
  // back is the comment stored before the backup began; how many of Bo's follow depends on timing.
  ASSERT_FALSE(comments->empty());
  EXPECT_EQ(comments->back().Message, "before");
  auto posts = (*copy)->posts_json();
  ASSERT_TRUE(posts);
  EXPECT_EQ(*posts, exchange(port, http::verb::get, "/blogpost").body());

  // A file that is there already, the served database above all, is never written over.
  Ran again = command({"backup", "copy.db"});
  EXPECT_EQ(again.status, 1);
  Ran onto_itself = command({"backup", database.string()});
  EXPECT_EQ(onto_itself.status, 1);
  EXPECT_GE(messages(port).size(), 1u);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, RestoresABackupWhileTheApiServes) {
  ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "kept")).result(),
            http::status::ok);
  ASSERT_EQ(command({"backup", "copy.db"}).status, 0);
  // Taken while the list still equals the backup, so the restore has to bring back exactly this
  // digest.
  std::string digest = exchange(port, http::verb::get, "/commenthash").body();
  ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Bo", "later")).result(),
            http::status::ok);
  auto ids = listed_ids(command({"comments"}).out);
  // The last id is the oldest comment, `kept`. The served records now lack one that the backup has
  // and hold a comment and a post that it lacks, so a restore must replace them, not merge.
  ASSERT_EQ(command({"delete-comment", ids.back()}).status, 0);
  ASSERT_EQ(command({"add-post", "--title", "T", "--author", "A", "--path", "/p.html"}).status, 0);
  ASSERT_EQ(messages(port), std::vector<std::string>{"later"});

  Ran restored = command({"restore", "copy.db"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  // The serving API answers from the restored records at once, and goes on storing into them.
  EXPECT_EQ(messages(port), std::vector<std::string>{"kept"});
  EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(), digest);
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  // Only the three seeded posts: the one added after the backup is gone again.
  EXPECT_EQ(posts->size(), 3u);
  ASSERT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Cy", "new")).result(),
            http::status::ok);
  EXPECT_EQ(messages(port), (std::vector<std::string>{"new", "kept"}));

  // Files that would leave the site without its records change nothing.
  test_support::write_file(folder / "notes.txt", "not a database\n");
  {
    // A valid SQLite file with none of the API's tables, and below it the good backup marked with
    // a version far ahead. The block closes both handles before any restore reads the files.
    auto other = api::Database::open((folder / "other.db").string());
    ASSERT_TRUE(other && other->execute("CREATE TABLE things(x)"));
    auto newer = api::Database::open((folder / "copy.db").string(), api::OpenMode::existing_only);
    ASSERT_TRUE(newer && newer->execute("PRAGMA user_version=99"));
  }
  // In order: no file, no database, a foreign database, a layout too new, and the served database
  // itself, which cannot be its own backup.
  for (const std::string file : {"missing.db", "notes.txt", "other.db", "copy.db", "api.db"}) {
    Ran refused = command({"restore", file});
    EXPECT_EQ(refused.status, 1) << file;
    EXPECT_THAT(refused.err, HasSubstr("nothing was changed")) << file;
  }
  // Looking for the backup must not create it, as opening an SQLite database can do by default.
  EXPECT_FALSE(fs::exists(folder / "missing.db"));
  EXPECT_EQ(messages(port), (std::vector<std::string>{"new", "kept"}));

  // A backup of the first releases' layout is brought up to date, its comments all public.
  fs::copy_file(fs::path(ORBELUNE_SOURCE_DIR) / "tests/data/api/unversioned.db", folder / "old.db");
  Ran old = command({"restore", "old.db"});
  ASSERT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(messages(port),
            (std::vector<std::string>{"No address given", "Hello from before the upgrade"}));
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, RestoresOnlyABackupOfASchemaVersionItKnowsAndNeverWritesIt) {
  const int highest = api::current_schema_version();
  // Made by the API as it was before its database had a schema version.
  const fs::path unversioned = fs::path(ORBELUNE_SOURCE_DIR) / "tests/data/api/unversioned.db";
  const std::vector<std::string> its_messages{"No address given", "Hello from before the upgrade"};
  // A schema version to write into the backup, and whether restore should accept it.
  struct Case {
    int version;
    bool restored;
  };
  // SQLite keeps user_version as a signed 32-bit number, so INT_MIN and INT_MAX are its limits.
  // Negative versions must not slip through as merely older than the current one; 0 is the layout
  // without a version.
  for (auto [version, restored] :
       {Case{highest + 1, false}, Case{INT_MAX, false}, Case{-1, false}, Case{-3, false},
        Case{INT_MIN, false}, Case{0, true}, Case{highest, true}}) {
    SCOPED_TRACE("schema version " + std::to_string(version));
    const fs::path backup = folder / ("version" + std::to_string(version) + ".db");
    fs::copy_file(unversioned, backup);
    if (version == highest) {
      // Upgraded for real, so that the file has the layout its version names.
      ASSERT_TRUE(api::Store::open(backup.string(), api::OpenMode::existing_only));
    } else {
      // Here only the number changes and the tables stay as they were, so a refusal can come from
      // nothing but the version.
      auto db = api::Database::open(backup.string(), api::OpenMode::existing_only);
      ASSERT_TRUE(db && db->execute(("PRAGMA user_version=" + std::to_string(version)).c_str()));
    }
    // Read after the version is set and before the restore, for the comparison at the end of the
    // round. Bringing an old layout up to date has to happen in the served database, not in the
    // owner's backup.
    const std::string bytes = test_support::read_file(backup);
    const auto served = messages(port);

    Ran run = command({"restore", backup.filename().string()});
    if (restored) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(messages(port), its_messages);
    } else {
      EXPECT_EQ(run.status, 1);
      // The comma closes the number: without it, an expected version 2 would also be found in 21.
      EXPECT_THAT(run.err, HasSubstr("is at schema version " + std::to_string(version) + ","));
      EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
      EXPECT_EQ(messages(port), served);
    }
    EXPECT_EQ(test_support::read_file(backup), bytes);
  }
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiOwnerCommandsTest, RefusesBadCommandsAndArgumentsWithStatus2) {
  Ran help = command({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"comments", "pending", "approve", "reject", "delete", "--author",
                           "--website", "--text", "--yes", "delete-comment", "posts", "add-post",
                           "delete-post", "backup", "restore", "--version"}) {
    EXPECT_THAT(help.out, HasSubstr(name));
  }
  Ran version = command({"--version"});
  EXPECT_EQ(version.status, 0);
  // MatchesRegex has to match the whole text, so this allows one line with one word after the name
  // and nothing else.
  EXPECT_THAT(version.out, testing::MatchesRegex("orbelune-api [^ \n]+\n"));
  // An empty search text would match every comment, so it counts as a misuse like a missing one;
  // with `delete --yes` either would otherwise clear the site. Options given twice, without a
  // value or to a command that does not take them are refused too, not ignored.
  std::vector<std::vector<std::string>> misuses = {
      {"comment"},
      {"comments", "--limit"},
      {"comments", "--limit", "0"},
      {"comments", "--limit", "ten"},
      {"comments", "--newest"},
      {"comments", "--text"},
      {"comments", "--text", ""},
      {"comments", "--yes"},
      {"pending", "--limit", "0"},
      {"pending", "--author", "a", "--author", "b"},
      {"approve"},
      {"reject"},
      {"delete"},
      {"delete", "--yes"},
      {"delete", "--text", "", "--yes"},
      {"delete", "--text", "a", "--limit", "1"},
      {"delete", "--email", "a"},
      {"delete-comment"},
      {"add-post", "--title", "T", "--author", "A"},
      {"add-post", "--title", "T", "--author", "A", "--path", "/p", "--time", "yesterday"},
      {"add-post", "--title", "T", "--title", "U", "--author", "A", "--path", "/p"},
      {"add-post", "--title", "T", "--author", "A", "--path"},
      {"add-post", "--title", " ", "--author", "A", "--path", "/p"},
      {"add-post", "--title", "", "--author", "A", "--path", "/p"},
      {"delete-post"},
      {"delete-post", "a", "b"},
      {"backup"},
      {"posts", "--all"},
      {"restore"},
      {"restore", "a.db", "b.db"},
      {"--version", "--help"},
      {"--serve"},
  };
  // Neither a path of the site nor an http(s) address.
  for (const char* path :
       {"javascript:alert(1)", "web/blocks/posts/x.html", "//evil.example/x.html",
        "/web/../../etc/passwd", "/web/%2E%2E/x.html", "/web/a b.html", "/web/x.html?q#f",
        "https://", "httpx://blog.example/", "HTTPS://blog.example/"}) {
    misuses.push_back({"add-post", "--title", "T", "--author", "A", "--path", path});
  }
  for (const auto& words : misuses) {
    Ran run = command(words);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(words);
    EXPECT_THAT(run.err, StartsWith("orbelune-api: ")) << testing::PrintToString(words);
    // Errors go to stderr alone, so a script reading the output never takes a message for data.
    EXPECT_EQ(run.out, "");
  }
  // Nothing was stored by any of them.
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  EXPECT_EQ(posts->size(), 3u);
  EXPECT_EQ(api->terminate(), 0) << api->output();

  // A database path that names nothing makes no new, empty database.
  database = folder / "typo.db";
  Ran typo = command({"comments"});
  EXPECT_EQ(typo.status, 1);
  EXPECT_THAT(typo.err, HasSubstr("typo.db"));
  EXPECT_FALSE(fs::exists(database));
}

}  // namespace
