#include "pwa/engine/listener_table.h"

namespace pwa::engine {

ListenerId ListenerTable::add(const Listener& listener, ComponentMount* owner) {
  ListenerId id = next_++;
  records_[id] = {listener.handler, listener.creator, owner};
  return id;
}

void ListenerTable::renew(ListenerId id, const Listener& listener) {
  auto& record = records_[id];
  record.handler = listener.handler;
  record.creator = listener.creator;
}

const ListenerTable::Record* ListenerTable::find(ListenerId id) const {
  auto found = records_.find(id);
  return found == records_.end() ? nullptr : &found->second;
}

}  // namespace pwa::engine
