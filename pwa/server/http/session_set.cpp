#include "pwa/server/http/session_set.h"

#include <utility>

namespace pwa::server {

void SessionSet::remove(Session* session) {
  open_.erase(session);
  if (winding_down_ && open_.empty() && when_empty_) std::exchange(when_empty_, nullptr)();
}

void SessionSet::wind_down(std::function<void()> when_empty) {
  winding_down_ = true;
  when_empty_ = std::move(when_empty);
  for (auto& session : alive()) session->wind_down();
  if (open_.empty() && when_empty_) std::exchange(when_empty_, nullptr)();
}

std::vector<std::shared_ptr<Session>> SessionSet::alive() const {
  std::vector<std::shared_ptr<Session>> sessions;
  for (const auto& [pointer, session] : open_) {
    if (auto owned = session.lock()) sessions.push_back(std::move(owned));
  }
  return sessions;
}

void SessionSet::close_all() {
  for (auto& session : alive()) session->shut();
}

}  // namespace pwa::server
