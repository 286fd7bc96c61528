#include "api/rate_limit.h"

#include <algorithm>

namespace api {

RateLimiter::RateLimiter(int limit, std::chrono::steady_clock::duration window, Clock clock)
    : limit_(limit), window_(window), clock_(std::move(clock)) {}

bool RateLimiter::try_acquire(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto now = clock_();
  if (events_.size() >= sweep_at_) forget_idle(now);
  auto& times = events_[client];
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
  if (static_cast<int>(times.size()) >= limit_) return false;
  times.push_back(now);
  return true;
}

void RateLimiter::give_back(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto found = events_.find(client);
  if (found != events_.end() && !found->second.empty()) found->second.pop_back();
}

void RateLimiter::forget_idle(std::chrono::steady_clock::time_point now) {
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->second.empty() || now - it->second.back() >= window_) {
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
  // Sweeping again only after the map has doubled keeps each request's share of the work small.
  sweep_at_ = std::max<std::size_t>(1024, events_.size() * 2);
}

}  // namespace api
