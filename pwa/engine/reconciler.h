#pragma once

// The reconciler: mounts descriptions into the DOM and patches them in place so that only what
// changed is written. Its jobs live in one file each: mounting and dismounting (mount.cpp),
// patching one node (patch_node.cpp), a node's children (patch_children.cpp) and an element's
// attributes, styles, listeners and properties (patch_element.cpp).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/engine/host.h"
#include "pwa/engine/listener_table.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/engine/shapes.h"
#include "pwa/engine/update_queue.h"
#include "pwa/node.h"

namespace pwa::engine {

// One level of the server's page while the first render hydrates it (see hydrate.cpp): the
// element whose children the server wrote, and the next of them to take.
struct HydrationLevel {
  const MountedNode* element = nullptr;  // nullptr: the page's container
  DomNode dom = 0;
  const HydrationLevel* outer = nullptr;
  std::size_t at = 0;         // the element's place among the server's nodes of `outer`
  std::size_t next = 0;       // the first of the server's nodes here not taken yet
  std::size_t missing = 0;    // nodes shown here after the last the server wrote
  std::vector<DomNode> made;  // shown here but not written by the server, to be put in
};

class Reconciler {
 public:
  // How the reconciler runs a component's hooks (with a context it cannot make itself).
  class Hooks {
   public:
    virtual ~Hooks() = default;
    virtual void call_hook(const Ref<ComponentMount>& mount, const Hook& hook) = 0;
    // Runs the hooks due before a component's first render: the route hook while a page is
    // mounted for a new address, and the pre-render hook too while it hydrates the server's.
    virtual void before_first_render(const Ref<ComponentMount>& mount) = 0;
  };

  Reconciler(Host& host, ListenerTable& listeners, Hooks& hooks, UpdateQueue& queue)
      : host_(host), listeners_(listeners), hooks_(hooks), queue_(queue) {}
  Reconciler(const Reconciler&) = delete;
  Reconciler& operator=(const Reconciler&) = delete;

  // Mounts a component node; `slot` is the node that shows it, nullptr for a page.
  Ref<ComponentMount> mount_component(const Node& node, MountedNode* slot, ComponentMount* parent);
  // Mounts the page component `page` over the page the server wrote: every node the first
  // render matches is kept as it is, with listeners and state attached; each difference is
  // logged with its path and mended there.
  Ref<ComponentMount> hydrate(const Node& page);
  // Renders the component again and patches what it shows.
  void render(ComponentMount& mount);
  // Takes everything of the component off the page; the caller releases its root's DOM node.
  void dismount(ComponentMount& mount);
  // The live mount of a component instance, if any.
  Ref<ComponentMount> find(const Component* component) const;
  // From now on, the root of a component type mounted before is a copy the host makes of it
  // (see shapes.h).
  void copy_repeated_shapes();

 private:
  // mount.cpp
  std::unique_ptr<MountedNode> mount(const Node& node, MountedNode* parent, ComponentMount* owner);
  // With `written`, the element is the server's node and its children are hydrated too.
  void mount_element(MountedNode& mounted, HydrationLevel* written = nullptr);
  // A component's root, as a copy of its type's root when the host keeps one.
  std::unique_ptr<MountedNode> mount_root(const Node& node, MountedNode* slot,
                                          ComponentMount* owner);
  // The engine's picture of the host's new copy, which shows `shown`.
  std::unique_ptr<MountedNode> copy_of(const Node& shown, MountedNode* parent,
                                       ComponentMount* owner);
  void dismount(MountedNode& mounted);
  // Takes a child off the page and releases it.
  void remove(MountedNode& child);

  // hydrate.cpp
  bool hydrates(const MountedNode* parent) const;
  std::unique_ptr<MountedNode> hydrate_node(const Node& node, MountedNode* parent,
                                            ComponentMount* owner);
  // Removes what the server wrote beyond the render and puts in what it didn't write.
  void finish_level(HydrationLevel& level, MountedNode* element);
  void report_difference(const HydrationLevel& level, std::string_view name, std::size_t index,
                         std::string_view what);

  // patch_node.cpp
  void patch(std::unique_ptr<MountedNode>& mounted, const Node& fresh);
  void replace(std::unique_ptr<MountedNode>& mounted, const Node& fresh);

  // patch_children.cpp
  void patch_children(MountedNode& mounted, const Node& fresh);
  void patch_children_by_position(MountedNode& mounted, const Nodes& children);
  void patch_children_by_key(MountedNode& mounted, const Nodes& children);
  void report_duplicate_key(std::string_view tag, std::string_view key);

  // patch_element.cpp
  void patch_element(MountedNode& mounted, const Node& fresh);
  void patch_classes(MountedNode& mounted, const Node& fresh);
  void patch_styles(MountedNode& mounted, const Node& fresh);
  void patch_attributes(MountedNode& mounted, const Node& fresh);
  void patch_listeners(MountedNode& mounted, const Node& fresh);
  void set_properties(MountedNode& mounted, const Node& fresh);
  ListenerId add_listener(MountedNode& mounted, const Listener& listener);

  Host& host_;
  ListenerTable& listeners_;
  Hooks& hooks_;
  UpdateQueue& queue_;
  HydrationLevel* hydration_ = nullptr;  // the level of the server's page being hydrated
  bool hydrating_ = false;               // in the first render, which hydrates the server's page
  // Mounts a component's root through mount_root once the app asked for copies: called
  // through this pointer, so that only an app that does has that code in its download.
  std::unique_ptr<MountedNode> (*copy_root_)(Reconciler&, const Node&, MountedNode*,
                                             ComponentMount*) = nullptr;
  Shapes shapes_;
  bool patching_copy_ = false;  // a copy's nodes are the shown description's, not its DOM's
};

// The engine's picture of `node`, shown by `dom` (0: not made yet).
std::unique_ptr<MountedNode> new_mounted(const Node& node, MountedNode* parent,
                                         ComponentMount* owner, DomNode dom = 0);
// The node that a component's render stands as: an empty render shows as an empty text, a
// group as its first node.
Node root_of(const Node& rendered);
// A key that more than one of `children` carries, if any.
std::optional<std::string> duplicate_key(const Nodes& children);

}  // namespace pwa::engine
