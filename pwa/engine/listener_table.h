#pragma once

// The listener table: what each DOM listener the engine added calls, and for whom. A DOM
// listener outlives re-renders; only the handler it calls is renewed.

#include <cstddef>
#include <vector>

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
  void erase(ListenerId id);
  // The record of `id`, or nullptr once it is gone.
  const Record* find(ListenerId id) const;

 private:
  struct Entry {
    ListenerId id;
    bool erased = false;
    Record record;
  };

  Entry* entry(ListenerId id);

  // In the order of their ids, which only grow, so that an id is found by halving. An erased
  // entry is only marked; the marked go together once they are half the table, so that a long
  // list taken off the page costs no shifting of the rest for each of its listeners.
  std::vector<Entry> entries_;
  std::size_t erased_ = 0;
  ListenerId next_ = 1;
};

}  // namespace pwa::engine
