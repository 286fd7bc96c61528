#pragma once

// The listener table: what each DOM listener the engine added calls, and for whom. A DOM
// listener outlives re-renders; only the handler it calls is renewed.

#include <map>

#include "pwa/engine/host.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/node.h"

namespace pwa::engine {

class ListenerTable {
 public:
  struct Record {
    EventHandler handler;
    const Component* creator = nullptr;  // whose render made the handler
    ComponentMount* owner = nullptr;     // whose render shows the element
  };

  ListenerId add(const Listener& listener, ComponentMount* owner);
  void renew(ListenerId id, const Listener& listener);
  void erase(ListenerId id) { records_.erase(id); }
  // The record of `id`, or nullptr once it is gone.
  const Record* find(ListenerId id) const;

 private:
  std::map<ListenerId, Record> records_;
  ListenerId next_ = 1;
};

}  // namespace pwa::engine
