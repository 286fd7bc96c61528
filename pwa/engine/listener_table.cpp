#include "pwa/engine/listener_table.h"

#include <algorithm>

namespace pwa::engine {

ListenerId ListenerTable::add(const Listener& listener, ComponentMount* owner) {
  ListenerId id = next_++;
  entries_.push_back({id, false, {listener.handler, listener.creator, owner}});
  return id;
}

void ListenerTable::renew(ListenerId id, const Listener& listener) {
  if (auto* found = entry(id)) {
    found->record.handler = listener.handler;
    found->record.creator = listener.creator;
  }
}

void ListenerTable::erase(ListenerId id) {
  auto* found = entry(id);
  if (!found) return;
  found->erased = true;
  found->record = {};
  if (++erased_ * 2 < entries_.size()) return;
  std::erase_if(entries_, [](const Entry& e) { return e.erased; });
  erased_ = 0;
}

const ListenerTable::Record* ListenerTable::find(ListenerId id) const {
  const auto* found = const_cast<ListenerTable*>(this)->entry(id);
  return found ? &found->record : nullptr;
}

ListenerTable::Entry* ListenerTable::entry(ListenerId id) {
  auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                [](const Entry& e, ListenerId wanted) { return e.id < wanted; });
  return found != entries_.end() && found->id == id && !found->erased ? &*found : nullptr;
}

}  // namespace pwa::engine
