#include "api/settings.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <limits>

#include "pwa/base/text.h"

namespace api {

namespace {

pwa::Result<std::vector<std::string>> parse_origins(std::string_view text) {
  std::vector<std::string> origins;
  while (true) {
    auto comma = text.find(',');
    auto origin = pwa::trim(text.substr(0, comma), pwa::white_space);
    if (!origin.empty()) {
      // An origin is compared with the browser's Origin field byte for byte, which never ends
      // in "/" nor holds a path.
      auto scheme_end = origin.find("://");
      if (scheme_end == std::string_view::npos || scheme_end == 0 ||
          origin.find('/', scheme_end + 3) != std::string_view::npos ||
          scheme_end + 3 == origin.size()) {
        return pwa::Error{"\"" + std::string(origin) +
                          "\" is not an origin like http://localhost:8000"};
      }
      origins.emplace_back(origin);
    }
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return origins;
}

// A whole number from `least` to `most`, or nothing.
std::optional<int> whole_number(const std::string& text, int least, int most) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < least || number > most) {
    return std::nullopt;
  }
  return number;
}

pwa::Result<Moderation> parse_moderation(const std::string& text) {
  if (text == "off") return Moderation::off;
  if (text == "hold") return Moderation::hold;
  return pwa::Error{"\"" + text + "\" is neither off (new comments are public at once) nor hold"};
}

// The program is run as it is named, with no shell, so a command line with arguments is no
// program; checked here so that the owner hears of a typo at start, not at the first comment.
pwa::Result<std::filesystem::path> parse_program(const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path program = fs::absolute(text, error);
  if (error) return pwa::Error{"\"" + text + "\": " + error.message()};
  if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
    return pwa::Error{"\"" + text +
                      "\" is not the path of an executable file (it names one program, run "
                      "without a shell or arguments)"};
  }
  return program.lexically_normal();
}

}  // namespace

// In the working folder: a service names its state folder through the setting, and a
// program run by hand keeps its database where it was started, never in the source tree.
constexpr const char* default_database = "orbelune-api.db";

DataFiles default_data_files(const std::filesystem::path& program) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::equivalent(program.parent_path(), ORBELUNE_API_BUILD_DIR, error)) {
    const std::string source_dir = ORBELUNE_API_SOURCE_DIR;
    return {source_dir + "/allowlist.txt", source_dir + "/seed/blogposts.json"};
  }
  fs::path data = (program.parent_path() / ORBELUNE_API_DATA_FROM_BINARY).lexically_normal();
  return {(data / "allowlist.txt").string(), (data / "seed" / "blogposts.json").string()};
}

pwa::Result<Settings> read_settings(const Lookup& lookup, const DataFiles& defaults) {
  auto value = [&](const char* name, const std::string& fallback) {
    auto found = lookup(name);
    return found && !found->empty() ? *found : fallback;
  };
  Settings settings;
  settings.address = value("ORBELUNE_API_ADDRESS", "127.0.0.1:8001");
  settings.database = value("ORBELUNE_API_DB", default_database);
  settings.allowlist = value("ORBELUNE_API_ALLOWLIST", defaults.allowlist);
  settings.seed = value("ORBELUNE_API_SEED", defaults.seed);

  auto origins =
      parse_origins(value("ORBELUNE_API_ORIGINS", "http://localhost:8000,http://127.0.0.1:8000"));
  if (!origins) return pwa::Error{"ORBELUNE_API_ORIGINS: " + origins.error()};
  settings.origins = std::move(*origins);

  std::string rate = value("ORBELUNE_API_RATE", "5");
  auto number = whole_number(rate, 1, std::numeric_limits<int>::max());
  if (!number) {
    return pwa::Error{"ORBELUNE_API_RATE: \"" + rate +
                      "\" is not a whole number of comments per minute, 1 or more"};
  }
  settings.comments_per_minute = *number;

  auto proxies = TrustedProxies::parse(value("ORBELUNE_API_TRUSTED_PROXIES", ""));
  if (!proxies) return pwa::Error{"ORBELUNE_API_TRUSTED_PROXIES: " + proxies.error()};
  settings.trusted_proxies = std::move(*proxies);

  auto moderation = parse_moderation(value("ORBELUNE_API_MODERATION", "off"));
  if (!moderation) return pwa::Error{"ORBELUNE_API_MODERATION: " + moderation.error()};
  settings.moderation = *moderation;

  if (auto program = value("ORBELUNE_API_ON_COMMENT", ""); !program.empty()) {
    auto checked = parse_program(program);
    if (!checked) return pwa::Error{"ORBELUNE_API_ON_COMMENT: " + checked.error()};
    settings.on_comment = std::move(*checked);
  }
  std::string timeout = value("ORBELUNE_API_ON_COMMENT_TIMEOUT", "10");
  auto seconds = whole_number(timeout, 1, 3600);
  if (!seconds) {
    return pwa::Error{"ORBELUNE_API_ON_COMMENT_TIMEOUT: \"" + timeout +
                      "\" is not a whole number of seconds from 1 to 3600"};
  }
  settings.on_comment_timeout = std::chrono::seconds(*seconds);
  return settings;
}

std::string database_from_environment() {
  const char* found = std::getenv("ORBELUNE_API_DB");
  return found && *found ? found : default_database;
}

pwa::Result<Settings> settings_from_environment() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return pwa::Error{"the program can't find its own file: " + error.message()};
  return read_settings(
      [](const char* name) -> std::optional<std::string> {
        const char* found = std::getenv(name);
        if (!found) return std::nullopt;
        return std::string(found);
      },
      default_data_files(program));
}

}  // namespace api
