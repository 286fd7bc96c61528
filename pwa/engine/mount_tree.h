#pragma once

// The engine's picture of what is on the page: one MountedNode per node shown, and one
// ComponentMount per mounted component.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "pwa/base/ref.h"
#include "pwa/component.h"
#include "pwa/engine/host.h"
#include "pwa/node.h"

namespace pwa::engine {

struct ComponentMount;
class UpdateQueue;

struct MountedNode {
  Node node;  // the description shown
  DomNode dom = 0;
  MountedNode* parent = nullptr;
  ComponentMount* owner = nullptr;                     // whose render holds this node
  std::vector<std::unique_ptr<MountedNode>> children;  // elements
  bool keyed_children = false;                         // elements: as last shown
  bool duplicate_keys = false;  // elements: whether two children shown carry one key
  std::vector<std::pair<EventKind, ListenerId>> listeners;  // elements
  Ref<ComponentMount> component;                            // components
};

// Queued work and contexts hold a mount, and whatever they would do for it falls away once it
// is dismounted (no longer alive): a step, an observer or a handler never runs for a component
// that has left the page, though it keeps the component until it is dropped.
struct ComponentMount : RefCounted {
  Node description;  // the node that holds the component, as long as it is mounted
  Component* component = nullptr;
  ComponentMount* parent = nullptr;  // the enclosing component
  int depth = 0;
  std::unique_ptr<MountedNode> root;  // what its render gives
  bool alive = true;
  bool dirty = false;
  // Where the component asks to render again from outside a hook or handler
  // (Component::invalidate, a Selection it read).
  UpdateQueue* queue = nullptr;
  unsigned renders = 0;  // counted as each render starts, so that a read names its render
};

// A hook or step run for one component, with that component's context.
using Hook = Callback<void(Component&, Context&)>;

}  // namespace pwa::engine
