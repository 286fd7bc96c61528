#pragma once

// The API's settings, read from the environment; README.md in this folder lists them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/moderation.h"
#include "api/trusted_proxies.h"
#include "pwa/base/result.h"

namespace api {

struct Settings {
  std::string address;               // ORBELUNE_API_ADDRESS
  std::string database;              // ORBELUNE_API_DB
  std::vector<std::string> origins;  // ORBELUNE_API_ORIGINS, comma-separated
  std::string allowlist;             // ORBELUNE_API_ALLOWLIST
  std::string seed;                  // ORBELUNE_API_SEED
  int comments_per_minute = 5;       // ORBELUNE_API_RATE
  TrustedProxies trusted_proxies;    // ORBELUNE_API_TRUSTED_PROXIES, comma-separated

  // ORBELUNE_API_MODERATION: off or hold.
  Moderation moderation = Moderation::off;
  // ORBELUNE_API_ON_COMMENT: the absolute path of a program to run for each new comment, or
  // empty for none; ORBELUNE_API_ON_COMMENT_TIMEOUT: how long it may run.
  std::filesystem::path on_comment;
  std::chrono::seconds on_comment_timeout{10};
};

// A variable's value, or nothing when it isn't set. An empty value counts as not set.
using Lookup = std::function<std::optional<std::string>(const char* name)>;

// The API's own files, read when no setting names others.
struct DataFiles {
  std::string allowlist;
  std::string seed;
};

// Those of the program at `program`: in the api/ folder of the source tree for the program in
// its build folder, and in <prefix>/share/orbelune for one installed as <prefix>/bin/..., so
// that either finds them from any working folder.
DataFiles default_data_files(const std::filesystem::path& program);

// ORBELUNE_API_DB alone, for the owner's commands, which need no other setting.
std::string database_from_environment();

// Fails, naming the variable, for a value that can't be used.
pwa::Result<Settings> read_settings(const Lookup& lookup, const DataFiles& defaults);
// From the environment, with the data files of the running program.
pwa::Result<Settings> settings_from_environment();

}  // namespace api
