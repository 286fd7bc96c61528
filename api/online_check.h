#pragma once

// Whether an allow-listed site is online, as the Galaxies page asks for each of its links.
// Addresses off the list are never contacted. Each answer is kept for a while, and visitors
// asking about the same address at once share one look, so the sites see at most one request
// per address per `remember_for` however many visitors come.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/probe.h"

namespace api {

class OnlineChecker {
 public:
  OnlineChecker(std::vector<std::string> allowlist, ProbeOptions options,
                std::chrono::milliseconds remember_for = std::chrono::seconds(30));

  bool allowed(const std::string& address) const { return allowed_.count(address) > 0; }
  // False at once for an address off the list; otherwise the last look's answer while it is
  // fresh, or a new look's.
  bool online(const std::string& address);

 private:
  struct Entry {
    bool looking = false;
    bool online = false;
    std::chrono::steady_clock::time_point looked_at;
    bool looked = false;
  };

  const std::set<std::string> allowed_;
  const ProbeOptions options_;
  const std::chrono::milliseconds remember_for_;
  std::mutex mutex_;
  std::condition_variable look_ended_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace api
