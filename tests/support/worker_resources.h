#pragma once

// The offline worker's install list, as its script names it, for tests of what an app keeps
// offline.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// What the framework's worker keeps of every app before anything its shell names, in order.
inline const std::vector<std::string> framework_offline_entries = {
    "/app.css", "/app.js", "/manifest.webmanifest", "/app-runtime.js", "/", "/web/app.wasm"};

// The list that the script `worker` installs; a list it cannot read fails the test.
inline std::vector<std::string> worker_resources(std::string_view worker) {
  constexpr std::string_view open = "const resourcesToCache = ";
  std::vector<std::string> resources;
  auto start = worker.find(open);
  auto end = start == std::string_view::npos ? start : worker.find(";\n", start);
  if (end == std::string_view::npos) {
    ADD_FAILURE() << "no list in " << worker;
    return resources;
  }
  std::string list(worker.substr(start + open.size(), end - start - open.size()));
  // The script's list ends in a comma, which JSON doesn't allow.
  auto last_comma = list.rfind(',');
  auto last_quote = list.rfind('"');
  if (last_comma != std::string::npos && last_comma > last_quote) list.erase(last_comma, 1);
  rapidjson::Document parsed;
  parsed.Parse(list.data(), list.size());
  if (parsed.HasParseError() || !parsed.IsArray()) {
    ADD_FAILURE() << list;
    return resources;
  }
  for (const auto& item : parsed.GetArray()) {
    EXPECT_TRUE(item.IsString());
    if (item.IsString()) resources.push_back(item.GetString());
  }
  return resources;
}

}  // namespace test_support
