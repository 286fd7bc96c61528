#include "api/online_check.h"

#include <exception>

namespace api {

OnlineChecker::OnlineChecker(std::vector<std::string> allowlist, ProbeOptions options,
                             std::chrono::milliseconds remember_for)
    : allowed_(allowlist.begin(), allowlist.end()),
      options_(std::move(options)),
      remember_for_(remember_for) {}

bool OnlineChecker::online(const std::string& address) {
  if (!allowed(address)) return false;
  std::unique_lock lock(mutex_);
  // Entries exist only for allow-listed addresses, so the map stays as small as the list.
  Entry& entry = entries_[address];
  look_ended_.wait(lock, [&] { return !entry.looking; });
  auto now = std::chrono::steady_clock::now();
  if (entry.looked && now - entry.looked_at < remember_for_) return entry.online;

  entry.looking = true;
  lock.unlock();
  ProbeResult result;
  try {
    result = probe(address, options_);
  } catch (const std::exception&) {
    // Whatever went wrong, the entry must stop looking, or every later visitor would wait.
    result.online = false;
  }
  lock.lock();
  entry.looking = false;
  entry.looked = true;
  entry.online = result.online;
  entry.looked_at = std::chrono::steady_clock::now();
  look_ended_.notify_all();
  return result.online;
}

}  // namespace api
