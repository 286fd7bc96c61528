#pragma once

// Whether an allow-listed site is online, as the Galaxies page asks for each of its links.
// Addresses off the list are never contacted. A look at a site may take seconds, so no visitor
// waits for one: each is answered at once with the last look's answer, and a look older than
// `remember_for` is renewed in the background by a few threads of the checker's own. There is
// at most one look per address at a time, so the queue of looks is never longer than the list,
// and the sites see at most one request per address per `remember_for` however many visitors
// come.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "api/probe.h"

namespace api {

class OnlineChecker {
 public:
  // How a look is made; the real probe() unless a test puts a scripted one in its place.
  using Look = std::function<ProbeResult(const std::string& address)>;

  OnlineChecker(std::vector<std::string> allowlist, ProbeOptions options,
                std::chrono::milliseconds remember_for = std::chrono::seconds(30));
  OnlineChecker(std::vector<std::string> allowlist, Look look,
                std::chrono::milliseconds remember_for = std::chrono::seconds(30));
  // Waits for the looks under way, each of which ends by its deadline.
  ~OnlineChecker();
  OnlineChecker(const OnlineChecker&) = delete;
  OnlineChecker& operator=(const OnlineChecker&) = delete;

  bool allowed(const std::string& address) const { return allowed_.count(address) > 0; }
  // Never waits. False for an address off the list, and for a listed one until its first look
  // has ended; otherwise the last look's answer. Starts a look when that answer is missing or
  // older than `remember_for` and none is under way.
  bool online(const std::string& address);

 private:
  struct Entry {
    bool queued = false;  // waiting for a looker or being looked at
    bool looked = false;
    bool online = false;
    std::chrono::steady_clock::time_point looked_at;
  };

  void look_while_running();

  const std::set<std::string> allowed_;
  const Look look_;
  const std::chrono::milliseconds remember_for_;
  std::mutex mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  // Entries exist only for allow-listed addresses, so the map stays as small as the list.
  std::unordered_map<std::string, Entry> entries_;
  std::vector<std::thread> lookers_;
};

}  // namespace api
