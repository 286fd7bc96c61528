#include "api/online_check.h"

#include <algorithm>
#include <exception>

namespace api {

namespace {

// Enough for the Galaxies page's links to be looked at side by side; more would only let one
// slow site hold more threads.
constexpr std::size_t max_lookers = 4;

}  // namespace

OnlineChecker::OnlineChecker(std::vector<std::string> allowlist, ProbeOptions options,
                             std::chrono::milliseconds remember_for)
    : OnlineChecker(
          std::move(allowlist),
          [options = std::move(options)](const std::string& address) {
            return probe(address, options);
          },
          remember_for) {}

OnlineChecker::OnlineChecker(std::vector<std::string> allowlist, Look look,
                             std::chrono::milliseconds remember_for)
    : allowed_(allowlist.begin(), allowlist.end()),
      look_(std::move(look)),
      remember_for_(remember_for) {
  std::size_t lookers = std::min(max_lookers, allowed_.size());
  for (std::size_t i = 0; i < lookers; ++i) lookers_.emplace_back([this] { look_while_running(); });
}

OnlineChecker::~OnlineChecker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queue_changed_.notify_all();
  for (auto& looker : lookers_) looker.join();
}

std::optional<bool> OnlineChecker::online(const std::string& address, Then then) {
  if (!allowed(address)) return false;
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[address];
  bool fresh = entry.looked && std::chrono::steady_clock::now() - entry.looked_at < remember_for_;
  if (fresh) return entry.online;
  if (stopping_) return std::nullopt;
  if (then) entry.waiting.push_back(std::move(then));
  if (!entry.queued) {
    entry.queued = true;
    queue_.push_back(address);
    queue_changed_.notify_one();
  }
  return std::nullopt;
}

void OnlineChecker::look_while_running() {
  std::unique_lock lock(mutex_);
  while (true) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::string address = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    bool online = false;
    try {
      online = look_(address).online;
    } catch (const std::exception&) {
      // Whatever went wrong, the entry must leave the queue, or the address would never be
      // looked at again.
    }
    lock.lock();
    Entry& entry = entries_[address];
    entry.queued = false;
    entry.looked = true;
    entry.online = online;
    entry.looked_at = std::chrono::steady_clock::now();
    auto waiting = std::move(entry.waiting);
    entry.waiting.clear();
    // Outside the lock: a callback may take time, and may ask again.
    lock.unlock();
    for (auto& then : waiting) {
      try {
        then(online);
      } catch (const std::exception&) {
        // One waiter's failure is its own; the others are still told.
      }
    }
    lock.lock();
  }
}

}  // namespace api
