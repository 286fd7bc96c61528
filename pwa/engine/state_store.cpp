#include "pwa/engine/state_store.h"

#include <algorithm>

namespace pwa::engine {

// NOLINTNEXTLINE(performance-unnecessary-value-param): each observer is handed its own copy
void StateStore::set(const std::string& key, std::any value) {
  values_[key] = value;
  std::erase_if(observers_, [](const Observer& o) { return !o.mount || !o.mount->alive; });
  for (const auto& observer : observers_) {
    if (observer.key != key) continue;
    queue_.dispatch(observer.mount,
                    [this, id = observer.id, value](Context&) { deliver(id, value); });
  }
}

void StateStore::deliver(std::uint64_t id, const std::any& value) {
  auto found = std::find_if(observers_.begin(), observers_.end(),
                            [id](const Observer& o) { return o.id == id; });
  if (found == observers_.end()) return;
  // An observation whose condition fails is over.
  if (found->condition && !found->condition()) {
    observers_.erase(found);
    return;
  }
  found->receive(value);
}

std::optional<std::any> StateStore::get(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void StateStore::observe(Ref<ComponentMount> mount, const std::string& key, Receive receive,
                         Condition condition) {
  if (auto current = get(key)) receive(*current);
  observers_.push_back(
      {next_observer_++, std::move(mount), key, std::move(receive), std::move(condition)});
}

}  // namespace pwa::engine
