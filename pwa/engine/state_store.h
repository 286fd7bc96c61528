#pragma once

// The state store: values by key, and the components observing keys. Setting a key hands the
// value to each observer as a step of its component, so it arrives on the UI thread and the
// component renders again.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pwa/context.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/engine/update_queue.h"

namespace pwa::engine {

class StateStore {
 public:
  using Receive = StateReceiver;

  explicit StateStore(UpdateQueue& queue) : queue_(queue) {}
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  void set(const std::string& key, std::any value);
  std::optional<std::any> get(const std::string& key) const;
  // Hands the current value, if any, to `receive` at once, then every later one while the
  // component is mounted and `condition` (when given) holds.
  void observe(Ref<ComponentMount> mount, const std::string& key, Receive receive,
               Condition condition);

 private:
  struct Observer {
    std::uint64_t id;
    Ref<ComponentMount> mount;
    std::string key;
    Receive receive;
    Condition condition;
  };

  void deliver(std::uint64_t id, const std::any& value);

  UpdateQueue& queue_;
  std::map<std::string, std::any> values_;
  std::vector<Observer> observers_;
  std::uint64_t next_observer_ = 1;
};

}  // namespace pwa::engine
