#include <utility>

#include "pwa/engine/reconciler.h"
#include "pwa/html/writer.h"

namespace pwa::engine {

std::unique_ptr<MountedNode> new_mounted(const Node& node, MountedNode* parent,
                                         ComponentMount* owner, DomNode dom) {
  auto mounted = std::make_unique<MountedNode>();
  mounted->node = node;
  mounted->parent = parent;
  mounted->owner = owner;
  mounted->dom = dom;
  return mounted;
}

Node root_of(const Node& rendered) {
  Nodes flat = nodes(rendered);
  return flat.empty() ? text("") : flat.front();
}

std::unique_ptr<MountedNode> Reconciler::mount(const Node& node, MountedNode* parent,
                                               ComponentMount* owner) {
  // A component writes no node of its own: its render's root stands on the server's node.
  if (hydration_ && !node.is(Node::Kind::component) && hydrates(parent)) {
    return hydrate_node(node, parent, owner);
  }
  auto mounted = new_mounted(node, parent, owner);
  switch (node.kind()) {
    case Node::Kind::text:
      mounted->dom = host_.create_text(node.text());
      break;
    case Node::Kind::raw_html:
      mounted->dom = host_.create_raw_html(raw_html_root(node.text()));
      break;
    case Node::Kind::component:
      mounted->component = mount_component(node, mounted.get(), owner);
      mounted->dom = mounted->component->root->dom;
      break;
    case Node::Kind::group:  // filtered away before mounting
    case Node::Kind::element:
      mount_element(*mounted);
      break;
  }
  return mounted;
}

void Reconciler::mount_element(MountedNode& mounted, HydrationLevel* written) {
  const Node& node = mounted.node;
  if (!written) {
    mounted.dom = host_.create_element(node.tag());
    if (const auto& classes = node.classes(); !classes.empty()) {
      host_.set_attribute(mounted.dom, "class", classes);
    }
    for (const auto& style : node.styles()) {
      host_.set_style(mounted.dom, style.property, style.value);
    }
    for (const auto& attribute : node.attributes()) {
      host_.set_attribute(mounted.dom, attribute.name, attribute.value);
    }
  }
  for (const auto& listener : node.listeners()) {
    mounted.listeners.emplace_back(listener.kind, add_listener(mounted, listener));
  }
  mounted.keyed_children = node.has_keyed_children();
  if (mounted.keyed_children) {
    if (auto duplicate = duplicate_key(node.children())) {
      report_duplicate_key(node.tag(), *duplicate);
      mounted.duplicate_keys = true;
    }
  }
  mounted.children.reserve(node.children().size());
  HydrationLevel* outer = std::exchange(hydration_, written);
  for (const auto& child : node.children()) {
    auto mounted_child = mount(child, &mounted, mounted.owner);
    if (!written) host_.append_child(mounted.dom, mounted_child->dom);
    mounted.children.push_back(std::move(mounted_child));
  }
  hydration_ = outer;
  if (written) finish_level(*written, &mounted);
  set_properties(mounted, node);
}

Ref<ComponentMount> Reconciler::mount_component(const Node& node, MountedNode* slot,
                                                ComponentMount* parent) {
  auto mount = make_ref<ComponentMount>();
  mount->description = node;
  // One instance is mounted once; a description shown twice gets a copy for its second place.
  if (auto existing = find(node.component()); existing && existing->alive) {
    mount->description = node.component()->copy_node();
  }
  mount->component = mount->description.component();
  mount->parent = parent;
  mount->depth = parent ? parent->depth + 1 : 0;
  mount->queue = &queue_;
  mount->component->mounted_.mount = mount.get();

  // A page mounted for a new address runs its route hooks first; hydrating the server's page,
  // its pre-render hooks too, so that the first render starts where the server's did and shows
  // what the server wrote. The mount hooks then move it on as they do any page.
  hooks_.before_first_render(mount);
  Node rendered;
  {
    ++mount->renders;
    RenderScope scope(mount->component);
    rendered = root_of(mount->component->render());
  }
  mount->root = copy_root_ ? copy_root_(*this, rendered, slot, mount.get())
                           : this->mount(rendered, slot, mount.get());
  hooks_.call_hook(mount, [](Component& c, Context& context) { c.on_mount(context); });
  return mount;
}

void Reconciler::copy_repeated_shapes() {
  copy_root_ = [](Reconciler& self, const Node& node, MountedNode* slot, ComponentMount* owner) {
    return self.mount_root(node, slot, owner);
  };
}

std::unique_ptr<MountedNode> Reconciler::mount_root(const Node& node, MountedNode* slot,
                                                    ComponentMount* owner) {
  // The server's nodes are taken as they are, and count for nothing here.
  Shapes::Shape* shape = hydration_ ? nullptr : shapes_.of(owner->component->type());
  if (shape && shape->kept) {
    host_.clone_shape(shape->kept);
    auto mounted = copy_of(shape->shown, slot, owner);
    // The render may hand back nodes of the copy's description (kept ones): those too have
    // their listeners added. A component mounted within the patch may patch a copy of its own.
    bool outer = std::exchange(patching_copy_, true);
    patch(mounted, node);
    patching_copy_ = outer;
    return mounted;
  }
  auto mounted = mount(node, slot, owner);
  if (!shape) return mounted;
  // Kept at the second mount: a type mounted once may well be the page's only one.
  if (shape->seen && copyable(node)) {
    shape->shown = node;
    shape->kept = host_.keep_shape(mounted->dom);
  }
  shape->seen = true;
  return mounted;
}

std::unique_ptr<MountedNode> Reconciler::copy_of(const Node& shown, MountedNode* parent,
                                                 ComponentMount* owner) {
  auto mounted = new_mounted(shown, parent, owner, host_.copied_node());
  for (const auto& child : shown.children()) {
    mounted->children.push_back(copy_of(child, mounted.get(), owner));
  }
  return mounted;
}

Ref<ComponentMount> Reconciler::find(const Component* component) const {
  return component ? Ref<ComponentMount>(component->mounted_.mount) : nullptr;
}

void Reconciler::dismount(ComponentMount& mount) {
  if (!mount.root) return;
  dismount(*mount.root);
  if (mount.alive) {
    mount.alive = false;
    mount.component->on_dismount();
    if (mount.component->mounted_.mount == &mount) mount.component->mounted_.mount = nullptr;
  }
  // What it showed goes now, with the page's change: a mount outlives its place while a
  // Selection's readers or a queued step hold it, and a list taken off the page would
  // otherwise stay in memory until they let go, freed by whatever change comes next.
  mount.root.reset();
}

void Reconciler::dismount(MountedNode& mounted) {
  if (mounted.component) {
    dismount(*mounted.component);
    return;
  }
  for (const auto& [kind, id] : mounted.listeners) listeners_.erase(id);
  for (auto& child : mounted.children) {
    dismount(*child);
    host_.release(child->dom);
  }
}

void Reconciler::remove(MountedNode& child) {
  host_.remove(child.dom);
  dismount(child);
  host_.release(child.dom);
}

}  // namespace pwa::engine
