// The site API's settings as the environment gives them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "api/settings.h"

namespace {

using testing::HasSubstr;

// Feeds api::read_settings from a map instead of the process environment, so a test's outcome
// depends on the variables it lists and not on the shell that runs it. A name missing from the map
// comes back as nullopt, an unset variable, while a name mapped to "" comes back as set but empty.
// The fallback data files are worked out from the path of the built program. The result holds
// either the settings or an error text, and the tests below check both sides.
pwa::Result<api::Settings> settings_from(const std::map<std::string, std::string>& variables) {
  return api::read_settings(
      [&](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
      },
      api::default_data_files(ORBELUNE_API_BINARY));
}

TEST(ApiSettingsTest, DefaultsServeTheSiteOnItsUsualPorts) {
  // The database variable is set but empty, and the default name is still expected below: an empty
  // value counts as none.
  auto settings = settings_from({{"ORBELUNE_API_DB", ""}});
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->address, "127.0.0.1:8001");
  EXPECT_EQ(settings->database, "orbelune-api.db");
  EXPECT_EQ(settings->origins,
            (std::vector<std::string>{"http://localhost:8000", "http://127.0.0.1:8000"}));
  EXPECT_EQ(settings->comments_per_minute, 5);
  // With no proxies listed, not even loopback is trusted.
  EXPECT_FALSE(settings->trusted_proxies.trusts("127.0.0.1"));
  EXPECT_EQ(settings->moderation, api::Moderation::off);
  EXPECT_TRUE(settings->on_comment.empty());
  // The shipped files of the built program, wherever it is started from.
  EXPECT_TRUE(std::filesystem::equivalent(settings->allowlist,
                                          std::string(ORBELUNE_SOURCE_DIR) + "/api/allowlist.txt"));
  EXPECT_TRUE(std::filesystem::equivalent(
      settings->seed, std::string(ORBELUNE_SOURCE_DIR) + "/api/seed/blogposts.json"));
}

TEST(ApiSettingsTest, AnInstalledProgramFindsItsFilesInItsPrefixAndNotInTheSourceTree) {
  // The test creates none of these folders, so the paths have to follow from the program's path
  // alone: /opt/orbelune/bin/orbelune-api gives /opt/orbelune/share/orbelune/allowlist.txt.
  for (const std::string prefix : {"/usr/local", "/opt/orbelune", "/tmp/stage/usr"}) {
    auto files = api::default_data_files(prefix + "/bin/orbelune-api");
    EXPECT_EQ(files.allowlist, prefix + "/share/orbelune/allowlist.txt");
    EXPECT_EQ(files.seed, prefix + "/share/orbelune/seed/blogposts.json");
  }
}

TEST(ApiSettingsTest, TakesEachSettingFromItsVariable) {
  auto settings =
      settings_from({{"ORBELUNE_API_ADDRESS", ":9001"},
                     {"ORBELUNE_API_DB", "data/api.db"},
                     {"ORBELUNE_API_ORIGINS", " https://orbelune.example , ,http://[::1]:8000"},
                     {"ORBELUNE_API_ALLOWLIST", "allow.txt"},
                     {"ORBELUNE_API_SEED", "posts.json"},
                     {"ORBELUNE_API_RATE", "12"},
                     {"ORBELUNE_API_TRUSTED_PROXIES", "127.0.0.1, 10.0.0.0/8"},
                     {"ORBELUNE_API_MODERATION", "hold"},
                     {"ORBELUNE_API_ON_COMMENT", ORBELUNE_API_BINARY},
                     {"ORBELUNE_API_ON_COMMENT_TIMEOUT", "3"}});
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->address, ":9001");
  EXPECT_EQ(settings->database, "data/api.db");
  // Spaces around an entry are trimmed and the blank entry between the two commas is dropped,
  // which leaves two origins from three pieces.
  EXPECT_EQ(settings->origins,
            (std::vector<std::string>{"https://orbelune.example", "http://[::1]:8000"}));
  EXPECT_EQ(settings->allowlist, "allow.txt");
  EXPECT_EQ(settings->seed, "posts.json");
  EXPECT_EQ(settings->comments_per_minute, 12);
  EXPECT_TRUE(settings->trusted_proxies.trusts("10.20.30.40"));
  EXPECT_FALSE(settings->trusted_proxies.trusts("192.168.0.1"));
  EXPECT_EQ(settings->moderation, api::Moderation::hold);
  // Compares the files themselves, not the spelling of their paths, so the program named here has
  // to exist.
  EXPECT_TRUE(std::filesystem::equivalent(settings->on_comment, ORBELUNE_API_BINARY));
  EXPECT_EQ(settings->on_comment_timeout, std::chrono::seconds(3));
  EXPECT_EQ(settings_from({{"ORBELUNE_API_MODERATION", "off"}})->moderation, api::Moderation::off);
}

TEST(ApiSettingsTest, NamesTheVariableOfAValueItCantUse) {
  // The whole text must be a number in range: "5 " fails for its trailing space, and 99999999999
  // is more than a 32-bit int holds.
  for (const char* rate : {"0", "-1", "five", "5 ", "99999999999"}) {
    auto settings = settings_from({{"ORBELUNE_API_RATE", rate}});
    ASSERT_FALSE(settings) << rate;
    EXPECT_THAT(settings.error(), HasSubstr("ORBELUNE_API_RATE")) << rate;
  }
  // In turn: no scheme, a trailing slash, no host, and a wildcard.
  for (const char* origins : {"localhost:8000", "http://localhost:8000/", "http://", "*"}) {
    auto settings = settings_from({{"ORBELUNE_API_ORIGINS", origins}});
    ASSERT_FALSE(settings) << origins;
    EXPECT_THAT(settings.error(), HasSubstr("ORBELUNE_API_ORIGINS")) << origins;
  }
  for (const char* proxies : {"nginx", "127.0.0.1:8080", "10.1.2.3/8", "10.0.0.0/33", "::1/129"}) {
    auto settings = settings_from({{"ORBELUNE_API_TRUSTED_PROXIES", proxies}});
    ASSERT_FALSE(settings) << proxies;
    EXPECT_THAT(settings.error(), HasSubstr("ORBELUNE_API_TRUSTED_PROXIES")) << proxies;
  }
  const std::string binary = ORBELUNE_API_BINARY;
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"ORBELUNE_API_MODERATION", "on"},
      {"ORBELUNE_API_MODERATION", "HOLD"},
      {"ORBELUNE_API_MODERATION", "yes"},
      // A program is named by its path alone: no shell, no arguments, no search of PATH.
      {"ORBELUNE_API_ON_COMMENT", binary + " --version"},
      {"ORBELUNE_API_ON_COMMENT", "sendmail"},
      {"ORBELUNE_API_ON_COMMENT", "/no/such/program"},
      {"ORBELUNE_API_ON_COMMENT", std::string(ORBELUNE_SOURCE_DIR) + "/api/README.md"},
      {"ORBELUNE_API_ON_COMMENT", ORBELUNE_SOURCE_DIR},
      {"ORBELUNE_API_ON_COMMENT_TIMEOUT", "0"},
      {"ORBELUNE_API_ON_COMMENT_TIMEOUT", "3601"},
      {"ORBELUNE_API_ON_COMMENT_TIMEOUT", "10s"},
  };
  // Each value is tried with no other variable set, so the error can only be about that one.
  for (const auto& [name, value] : bad) {
    auto settings = settings_from({{name, value}});
    ASSERT_FALSE(settings) << name << "=" << value;
    EXPECT_THAT(settings.error(), HasSubstr(name)) << value;
  }
}

}  // namespace
