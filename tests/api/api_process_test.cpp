// The real orbelune-api program on loopback: what it stores outlives it, two of them share one
// database, its limits hold over real connections, and a slow online check holds up nobody.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "api/schema.h"
#include "api/sqlite.h"
#include "api/store.h"
#include "entity/blogpost.h"
#include "tests/api/api_process_support.h"

namespace {

using namespace orbelune::entity;

using namespace api_process;
namespace fs = std::filesystem;
namespace http = boost::beast::http;

class ApiProcessTest : public testing::Test {
 protected:
  test_support::TempFolder folder{"orbelune-api-process"};
  Settings settings{{"ORBELUNE_API_DB", (folder / "api.db").string()}};
};

TEST_F(ApiProcessTest, KeepsAnAnsweredCommentAcrossATerminationAndARestart) {
  unsigned short port = 0;
  auto first = start_api(folder.path(), settings, port);
  ASSERT_TRUE(first);
  Answer posted = exchange(port, http::verb::post, "/comment", comment_json("Ada", "still here"));
  ASSERT_EQ(posted.result(), http::status::ok) << posted.body();
  std::string digest = exchange(port, http::verb::get, "/commenthash").body();
  EXPECT_EQ(first->terminate(), 0) << first->output();
  // A new database is announced, with where it is; the existing one, below, is opened quietly.
  const std::regex announced(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d api: made a new database at (.*)\n)");
  std::smatch said;
  const std::string output = first->output();
  ASSERT_TRUE(std::regex_match(output, said, announced)) << output;
  EXPECT_EQ(said[1], (folder / "api.db").string());
  // The last connection closed cleanly folds the write-ahead log into the file and removes it.
  EXPECT_FALSE(fs::exists(folder / "api.db-wal"));

  auto second = start_api(folder.path(), settings, port);
  ASSERT_TRUE(second);
  EXPECT_EQ(messages(port), std::vector<std::string>{"still here"});
  EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(), digest);
  // The posts were seeded by the first run only.
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts) << posts.error();
  EXPECT_EQ(posts->size(), 3u);
  EXPECT_EQ(second->terminate(), 0) << second->output();
}

TEST_F(ApiProcessTest, TwoProgramsOnOneDatabaseServeEachOthersComments) {
  unsigned short port_a = 0, port_b = 0;
  auto a = start_api(folder.path(), settings, port_a);
  auto b = start_api(folder.path(), settings, port_b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(messages(port_b), std::vector<std::string>{});
  ASSERT_EQ(exchange(port_a, http::verb::post, "/comment", comment_json("Ada", "via a")).result(),
            http::status::ok);
  EXPECT_EQ(messages(port_b), std::vector<std::string>{"via a"});
  ASSERT_EQ(exchange(port_b, http::verb::post, "/comment", comment_json("Bo", "via b")).result(),
            http::status::ok);
  EXPECT_EQ(messages(port_a), (std::vector<std::string>{"via b", "via a"}));
  for (unsigned short port : {port_a, port_b}) {
    std::string list = exchange(port, http::verb::get, "/comment").body();
    EXPECT_EQ(exchange(port, http::verb::get, "/commenthash").body(),
              api_test::sha256_hex(list) + "\n");
  }
  auto posts = decode_blogposts(exchange(port_b, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  EXPECT_EQ(posts->size(), 3u);  // seeded once, though both started on an empty file
  EXPECT_EQ(a->terminate(), 0) << a->output();
  EXPECT_EQ(b->terminate(), 0) << b->output();
}

TEST_F(ApiProcessTest, LimitsCommentsByTheClientsAddressAndBodiesBySize) {
  settings["ORBELUNE_API_RATE"] = "2";
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  std::string oversized = comment_json("Ada", "hi");
  oversized.insert(oversized.size() - 1, std::string(8200, ' '));
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", oversized).result(),
            http::status::payload_too_large);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "1")).result(),
            http::status::ok);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "2")).result(),
            http::status::ok);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Ada", "3")).result(),
            http::status::too_many_requests);
  EXPECT_EQ(messages(port).size(), 2u);
  Answer head = exchange(port, http::verb::head, "/comment");
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_EQ(head[http::field::content_length],
            std::to_string(exchange(port, http::verb::get, "/comment").body().size()));
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiProcessTest, ACheckOfASiteThatNeverAnswersHoldsUpNoOtherRequest) {
  api_test::TestSite mute("");
  test_support::write_file(folder / "allowlist.txt", mute.address() + "\n");
  settings["ORBELUNE_API_ALLOWLIST"] = (folder / "allowlist.txt").string();
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);

  // More checks at once than the API has threads, all waiting for the one look.
  const std::string ask = R"({"url":")" + mute.address() + "\"}";
  std::vector<std::thread> visitors;
  std::atomic<int> answered{0};
  std::atomic<int> offline{0};
  for (int i = 0; i < 40; ++i) {
    visitors.emplace_back([&] {
      offline +=
          exchange(port, http::verb::post, "/checkonline", ask).body() == R"({"status":false})";
      ++answered;
    });
  }
  ASSERT_TRUE(api_test::eventually([&] { return mute.connections() == 1; }));
  Answer list = exchange(port, http::verb::get, "/comment");
  EXPECT_EQ(list.result(), http::status::ok);
  // Answered while the look still waited on the site, which the probe leaves only at its
  // deadline, seconds later, and with no check answered before the look has ended.
  EXPECT_EQ(mute.hang_ups(), 0);
  EXPECT_EQ(answered, 0);
  for (auto& visitor : visitors) visitor.join();
  // The look gave up, and every check had its answer from it. The visitors may have theirs
  // before the site's thread has seen the API hang up, so the hang-up is waited for.
  EXPECT_EQ(offline, 40);
  EXPECT_TRUE(
      api_test::eventually([&] { return mute.hang_ups() == 1; }, test_support::program_patience));
  EXPECT_EQ(mute.hang_ups(), 1);
  EXPECT_EQ(mute.connections(), 1);
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiProcessTest, TakesTheClientFromXForwardedForOnlyWhenTheProxyIsTrusted) {
  settings["ORBELUNE_API_RATE"] = "1";
  settings["ORBELUNE_API_TRUSTED_PROXIES"] = "127.0.0.1";
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  auto post = [&](const char* forwarded) {
    return exchange(port, http::verb::post, "/comment", comment_json("Ada", "hi"),
                    {{"X-Forwarded-For", forwarded}})
        .result();
  };
  EXPECT_EQ(post("203.0.113.5"), http::status::ok);
  EXPECT_EQ(post("203.0.113.6"), http::status::ok);
  EXPECT_EQ(post("10.0.0.1, 203.0.113.5"), http::status::too_many_requests);
  EXPECT_EQ(api->terminate(), 0) << api->output();

  settings.erase("ORBELUNE_API_TRUSTED_PROXIES");
  auto untrusting = start_api(folder.path(), settings, port);
  ASSERT_TRUE(untrusting);
  EXPECT_EQ(post("203.0.113.7"), http::status::ok);
  EXPECT_EQ(post("203.0.113.8"), http::status::too_many_requests);
  EXPECT_EQ(untrusting->terminate(), 0) << untrusting->output();
}

// The version a database file says it is at.
int schema_version_of(const fs::path& file) {
  auto db = api::Database::open(file.string(), api::OpenMode::read_only);
  if (!db) throw std::runtime_error(db.error());
  auto version = api::schema_version(*db);
  if (!version) throw std::runtime_error(version.error());
  return *version;
}

void set_schema_version(const fs::path& file, int version) {
  auto db = api::Database::open(file.string(), api::OpenMode::existing_only);
  if (!db) throw std::runtime_error(db.error());
  if (!db->execute(("PRAGMA user_version=" + std::to_string(version)).c_str())) {
    throw std::runtime_error("cannot set the version");
  }
}

// Made by the API as it was before its database had a schema version: two comments, one
// with a website and an e-mail address, and the three shipped posts.
const fs::path unversioned_database =
    fs::path(ORBELUNE_SOURCE_DIR) / "tests/data/api/unversioned.db";

TEST_F(ApiProcessTest, StoresNoCommentThatAnotherSitePostsInItsVisitorsBrowser) {
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  auto post = [&](const std::vector<std::pair<std::string, std::string>>& fields) {
    return exchange(port, http::verb::post, "/comment", comment_json("Eve", "spam"), fields)
        .result();
  };
  // A form elsewhere posts text/plain, which needs no preflight; a script there, JSON.
  EXPECT_EQ(post({{"Origin", "http://evil.example"}, {"Content-Type", "text/plain"}}),
            http::status::forbidden);
  EXPECT_EQ(post({{"Origin", "http://evil.example"}}), http::status::forbidden);
  EXPECT_EQ(post({{"Content-Type", "text/plain;charset=UTF-8"}}),
            http::status::unsupported_media_type);
  EXPECT_EQ(messages(port), std::vector<std::string>{});
  EXPECT_EQ(post({{"Origin", "http://localhost:8000"}}), http::status::ok);
  EXPECT_EQ(messages(port), std::vector<std::string>{"spam"});
  EXPECT_EQ(api->terminate(), 0) << api->output();
}

TEST_F(ApiProcessTest, UpgradesADatabaseMadeBeforeSchemaVersionsWithoutNeedingTheSeed) {
  fs::copy_file(unversioned_database, folder / "api.db");
  ASSERT_EQ(schema_version_of(folder / "api.db"), 0);
  // Its posts are there: the seed is needed only to fill an empty database.
  settings["ORBELUNE_API_SEED"] = (folder / "no-such-seed.json").string();
  unsigned short port = 0;
  auto api = start_api(folder.path(), settings, port);
  ASSERT_TRUE(api);
  EXPECT_EQ(messages(port),
            (std::vector<std::string>{"No address given", "Hello from before the upgrade"}));
  std::string list = exchange(port, http::verb::get, "/comment").body();
  EXPECT_THAT(list, testing::HasSubstr(R"("website":"https://ada.example/")"));
  EXPECT_THAT(list, testing::Not(testing::HasSubstr("ada@example.org")));
  auto posts = decode_blogposts(exchange(port, http::verb::get, "/blogpost").body());
  ASSERT_TRUE(posts);
  EXPECT_EQ(posts->size(), 3u);
  EXPECT_EQ(exchange(port, http::verb::post, "/comment", comment_json("Cy", "after")).result(),
            http::status::ok);
  EXPECT_EQ(api->terminate(), 0) << api->output();
  EXPECT_EQ(schema_version_of(folder / "api.db"), api::current_schema_version());
}

TEST_F(ApiProcessTest, RefusesToStartOnADatabaseItCantServe) {
  // The dated form of the server's errors, on standard error.
  const std::regex dated(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  auto refused = [&](const Settings& with, const std::string& reason) {
    ApiProcess api(folder.path(), with);
    auto code = api.wait_for_exit(test_support::program_patience);
    ASSERT_TRUE(code.has_value()) << reason;
    EXPECT_EQ(*code, 1) << reason;
    EXPECT_TRUE(std::regex_search(api.output(), dated)) << api.output();
    EXPECT_THAT(api.output(), testing::HasSubstr(reason));
  };
  Settings bad_rate = settings;
  bad_rate["ORBELUNE_API_RATE"] = "five";
  refused(bad_rate, "ORBELUNE_API_RATE");

  // An empty database needs its posts.
  Settings no_seed = settings;
  no_seed["ORBELUNE_API_SEED"] = (folder / "no-such-seed.json").string();
  refused(no_seed, "no-such-seed.json");

  // A newer program's file is left as it is.
  fs::remove(folder / "api.db");
  fs::copy_file(unversioned_database, folder / "api.db");
  const int newer = api::current_schema_version() + 1;
  set_schema_version(folder / "api.db", newer);
  refused(settings, "made by a newer orbelune-api");
  EXPECT_EQ(schema_version_of(folder / "api.db"), newer);
}

TEST_F(ApiProcessTest, StartsOnlyOnASchemaVersionItKnowsAndLeavesAnyOtherFileAsItWas) {
  const int highest = api::current_schema_version();
  struct Case {
    int version;
    bool starts;
  };
  for (auto [version, starts] :
       {Case{0, true}, Case{highest, true}, Case{highest + 1, false}, Case{INT_MAX, false},
        Case{-1, false}, Case{-3, false}, Case{INT_MIN, false}}) {
    SCOPED_TRACE("schema version " + std::to_string(version));
    fs::remove(folder / "api.db");
    fs::copy_file(unversioned_database, folder / "api.db");
    if (version == highest) {
      // Upgraded for real, so that the file has the layout its version names.
      auto upgraded = api::Store::open((folder / "api.db").string(), api::OpenMode::existing_only);
      ASSERT_TRUE(upgraded) << upgraded.error();
    } else {
      set_schema_version(folder / "api.db", version);
    }
    ASSERT_EQ(schema_version_of(folder / "api.db"), version);
    const std::string before = test_support::read_file(folder / "api.db");

    if (starts) {
      unsigned short port = 0;
      auto api = start_api(folder.path(), settings, port);
      ASSERT_TRUE(api);
      EXPECT_EQ(messages(port),
                (std::vector<std::string>{"No address given", "Hello from before the upgrade"}));
      EXPECT_EQ(api->terminate(), 0);
      EXPECT_EQ(api->output(), "");
      EXPECT_EQ(schema_version_of(folder / "api.db"), highest);
    } else {
      ApiProcess api(folder.path(), settings);
      auto code = api.wait_for_exit(test_support::program_patience);
      ASSERT_TRUE(code.has_value()) << "still running";
      EXPECT_EQ(*code, 1);
      EXPECT_THAT(api.output(),
                  testing::HasSubstr("is at schema version " + std::to_string(version) + ","));
      EXPECT_EQ(test_support::read_file(folder / "api.db"), before);
    }
  }
}

// What becomes of the file: moved away, and moved back; or moved away with a copy put in its
// place, which never becomes the served file by itself.
enum class Loss { removed, replaced };

TEST_F(ApiProcessTest, RefusesCommentsWhileItsDatabaseFileIsGoneAndTakesThemOnceItIsBack) {
  const fs::path database = folder / "api.db";
  const fs::path away = folder / "away.db";
  for (Loss loss : {Loss::removed, Loss::replaced}) {
    const bool replaced = loss == Loss::replaced;
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    fs::remove(database);
    unsigned short port = 0;
    auto api = start_api(folder.path(), settings, port);
    ASSERT_TRUE(api);
    auto post = [&](const std::string& message) {
      return exchange(port, http::verb::post, "/comment", comment_json("Ada", message)).result();
    };
    ASSERT_EQ(post("kept"), http::status::ok);

    fs::rename(database, away);
    if (replaced) fs::copy_file(away, database);
    EXPECT_EQ(post("lost 1"), http::status::internal_server_error);
    EXPECT_EQ(post("lost 2"), http::status::internal_server_error);
    // Reads go on from the file the API opened, which nothing was added to.
    EXPECT_EQ(messages(port), std::vector<std::string>{"kept"});
    const std::string gone_line = "api: the database file " + database.string() +
                                  (replaced ? " was replaced by another file" : " was removed");
    std::string output = api->output();
    EXPECT_THAT(output, testing::HasSubstr(gone_line));
    // One line for the whole run of refusals, not one a post.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;

    fs::rename(away, database);
    EXPECT_EQ(post("after"), http::status::ok);
    EXPECT_EQ(messages(port), (std::vector<std::string>{"after", "kept"}));
    output = api->output();
    EXPECT_THAT(output, testing::HasSubstr("api: the database file " + database.string() +
                                           " is back in place; changes are taken again\n"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;
    EXPECT_EQ(api->terminate(), 0) << api->output();
  }
}

}  // namespace
