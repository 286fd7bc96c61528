#pragma once

// At most `limit` events per client address in any `window`, so one visitor can't flood the
// guestbook. Memory stays bounded: a client's record lasts only while its events are in the
// window.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace api {

class RateLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  RateLimiter(int limit, std::chrono::steady_clock::duration window,
              Clock clock = std::chrono::steady_clock::now);

  // Counts an event for `client` and returns true, or returns false without counting it when
  // the client has had `limit` events in the last window.
  bool try_acquire(const std::string& client);
  // Uncounts the client's latest event, for one that did not happen after all.
  void give_back(const std::string& client);
  // How long an event counts: a refused client may try again after it at the latest.
  std::chrono::steady_clock::duration window() const { return window_; }

 private:
  void forget_idle(std::chrono::steady_clock::time_point now);

  const int limit_;
  const std::chrono::steady_clock::duration window_;
  const Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> events_;
  std::size_t sweep_at_ = 1024;
};

}  // namespace api
