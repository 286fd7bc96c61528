#include "pwa/engine/action_bus.h"

namespace pwa::engine {

void ActionBus::add(Ref<ComponentMount> mount, std::string name, ActionHandler handler) {
  receivers_.push_back({std::move(mount), std::move(name), std::move(handler)});
}

const GlobalActionHandler* ActionBus::global(const std::string& name) const {
  for (const auto& global : globals_) {
    if (global.action == name) return &global.handler;
  }
  return nullptr;
}

std::vector<ActionBus::Receiver> ActionBus::receivers(const std::string& name) {
  std::erase_if(receivers_, [](const Receiver& r) { return !r.mount || !r.mount->alive; });
  std::vector<Receiver> matching;
  for (const auto& receiver : receivers_) {
    if (receiver.name == name) matching.push_back(receiver);
  }
  return matching;
}

}  // namespace pwa::engine
