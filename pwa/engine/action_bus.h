#pragma once

// The action bus's registrations: the app's global handlers, which run as tasks, and the
// handlers of mounted components, which run for their component on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "pwa/action.h"
#include "pwa/context.h"
#include "pwa/engine/mount_tree.h"

namespace pwa::engine {

class ActionBus {
 public:
  struct Receiver {
    Ref<ComponentMount> mount;
    std::string name;
    ActionHandler handler;
  };

  explicit ActionBus(GlobalHandlers globals) : globals_(std::move(globals)) {}

  void add(Ref<ComponentMount> mount, std::string name, ActionHandler handler);
  // The global handler of `name`, or nullptr.
  const GlobalActionHandler* global(const std::string& name) const;
  // The handlers of mounted components for `name`, in the order they were added. A copy: a
  // handler may add more while these run.
  std::vector<Receiver> receivers(const std::string& name);

 private:
  GlobalHandlers globals_;
  std::vector<Receiver> receivers_;
};

}  // namespace pwa::engine
