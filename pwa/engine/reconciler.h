#pragma once

// The reconciler: mounts descriptions into the DOM and patches them in place so that only what
// changed is written. Its jobs live in one file each: mounting and dismounting (mount.cpp),
// patching one node (patch_node.cpp), a node's children (patch_children.cpp) and an element's
// attributes, styles, listeners and properties (patch_element.cpp).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pwa/engine/host.h"
#include "pwa/engine/listener_table.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/node.h"

namespace pwa::engine {

class Reconciler {
 public:
  // How the reconciler runs a component's hooks (with a context it cannot make itself).
  class Hooks {
   public:
    virtual ~Hooks() = default;
    virtual void call_hook(const std::shared_ptr<ComponentMount>& mount, const Hook& hook) = 0;
  };

  Reconciler(Host& host, ListenerTable& listeners, Hooks& hooks)
      : host_(host), listeners_(listeners), hooks_(hooks) {}
  Reconciler(const Reconciler&) = delete;
  Reconciler& operator=(const Reconciler&) = delete;

  // Mounts a component node; `slot` is the node that shows it, nullptr for a page.
  std::shared_ptr<ComponentMount> mount_component(const Node& node, MountedNode* slot,
                                                  ComponentMount* parent);
  // Renders the component again and patches what it shows.
  void render(ComponentMount& mount);
  // Takes everything of the component off the page; the caller releases its root's DOM node.
  void dismount(ComponentMount& mount);
  // The live mount of a component instance, if any.
  std::shared_ptr<ComponentMount> find(const Component* component) const;

 private:
  // mount.cpp
  std::unique_ptr<MountedNode> mount(const Node& node, MountedNode* parent, ComponentMount* owner);
  void mount_element(MountedNode& mounted);
  void dismount(MountedNode& mounted);
  // Takes a child off the page and releases it.
  void remove(MountedNode& child);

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
  std::map<const Component*, std::weak_ptr<ComponentMount>> mounts_;
};

// The node that a component's render stands as: an empty render shows as an empty text, a
// group as its first node.
Node root_of(const Node& rendered);
std::string joined_classes(const Node& node);
// A key that more than one of `children` carries, if any.
std::optional<std::string> duplicate_key(const Nodes& children);

}  // namespace pwa::engine
