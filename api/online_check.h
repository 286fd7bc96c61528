#pragma once

// Whether an allow-listed site is online, as the Galaxies page asks for each of its links.
// Addresses off the list are never contacted. A look at a site may take seconds, and no thread
// that answers requests waits for one: looks run on a few threads of the checker's own, and an
// answer not known yet is handed over by a callback when its look ends. A look's answer is
// used for `remember_for`; after that the next ask starts a new look. There is at most one look
// per address at a time, shared by everyone who asks meanwhile, so the queue of looks is never
// longer than the list, and the sites see at most one request per address per `remember_for`
// however many visitors come.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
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
  using Then = std::function<void(bool online)>;

  OnlineChecker(std::vector<std::string> allowlist, ProbeOptions options,
                std::chrono::milliseconds remember_for = std::chrono::seconds(30));
  OnlineChecker(std::vector<std::string> allowlist, Look look,
                std::chrono::milliseconds remember_for = std::chrono::seconds(30));
  // Waits for the looks under way, each of which ends by its deadline. Callbacks waiting for a
  // look that never started are dropped uncalled.
  ~OnlineChecker();
  OnlineChecker(const OnlineChecker&) = delete;
  OnlineChecker& operator=(const OnlineChecker&) = delete;

  bool allowed(const std::string& address) const { return allowed_.count(address) > 0; }
  // Never waits. The answer when it is known now: false for an address off the list, the last
  // look's answer while it is younger than `remember_for`. Otherwise nothing, and `then` gets
  // the answer of the look under way for `address`, or of one started for it, on a looker
  // thread.
  std::optional<bool> online(const std::string& address, Then then);

 private:
  struct Entry {
    bool queued = false;  // waiting for a looker or being looked at
    bool looked = false;
    bool online = false;
    std::chrono::steady_clock::time_point looked_at;
    std::vector<Then> waiting;  // told when the queued look ends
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
