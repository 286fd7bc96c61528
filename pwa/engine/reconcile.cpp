// Mounting descriptions into the DOM and patching them in place: only what changed is written.

#include <algorithm>

#include "pwa/engine/contexts.h"
#include "pwa/engine/engine.h"
#include "pwa/html.h"

namespace pwa::engine {

namespace {

std::string joined_classes(const Node& node) {
  std::string out;
  for (const auto& name : node.classes()) append_class(out, name);
  return out;
}

// What a component's render gives, as the one node that stands for it: an empty render shows as
// an empty text, a group as its first node.
Node root_of(const Node& rendered) {
  Nodes flat = nodes(rendered);
  return flat.empty() ? text("") : flat.front();
}

bool same_kind(const Node& a, const Node& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Node::Kind::element:
      return a.tag() == b.tag();
    case Node::Kind::component:
      return a.component()->type() == b.component()->type();
    default:
      return true;
  }
}

}  // namespace

std::unique_ptr<MountedNode> Engine::mount(const Node& node, MountedNode* parent,
                                           ComponentMount* owner) {
  auto mounted = std::make_unique<MountedNode>();
  mounted->node = node;
  mounted->parent = parent;
  mounted->owner = owner;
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
    case Node::Kind::element: {
      mounted->dom = host_.create_element(node.tag());
      if (auto classes = joined_classes(node); !classes.empty()) {
        host_.set_attribute(mounted->dom, "class", classes);
      }
      for (const auto& style : node.styles()) {
        host_.set_style(mounted->dom, style.property, style.value);
      }
      for (const auto& attribute : node.attributes()) {
        host_.set_attribute(mounted->dom, attribute.name, attribute.value);
      }
      for (const auto& listener : node.listeners()) {
        mounted->listeners.emplace_back(listener.kind, add_listener(*mounted, listener));
      }
      for (const auto& child : node.children()) {
        auto mounted_child = mount(child, mounted.get(), owner);
        host_.append_child(mounted->dom, mounted_child->dom);
        mounted->children.push_back(std::move(mounted_child));
      }
      break;
    }
  }
  return mounted;
}

std::shared_ptr<ComponentMount> Engine::mount_component(const Node& node, MountedNode* slot,
                                                        ComponentMount* parent) {
  auto mount = std::make_shared<ComponentMount>();
  mount->component = node.component();
  // One instance is mounted once; a description shown twice gets a copy for its second place.
  if (auto found = mounts_.find(mount->component.get()); found != mounts_.end()) {
    if (auto existing = found->second.lock(); existing && existing->alive) {
      mount->component = mount->component->clone();
    }
  }
  mount->parent = parent;
  mount->depth = parent ? parent->depth + 1 : 0;
  mounts_[mount->component.get()] = mount;

  Node rendered;
  {
    RenderScope scope(mount->component.get());
    rendered = root_of(mount->component->render());
  }
  mount->root = this->mount(rendered, slot, mount.get());
  call_hook(mount, [](Component& c, Context& context) { c.on_mount(context); });
  return mount;
}

void Engine::render_component(ComponentMount& mount) {
  mount.dirty = false;
  Node rendered;
  {
    RenderScope scope(mount.component.get());
    rendered = root_of(mount.component->render());
  }
  patch(mount.root, rendered);
}

void Engine::patch(std::unique_ptr<MountedNode>& mounted, const Node& fresh) {
  if (!same_kind(mounted->node, fresh)) {
    replace(mounted, fresh);
    return;
  }
  switch (fresh.kind()) {
    case Node::Kind::text:
      if (mounted->node.text() != fresh.text()) host_.set_text(mounted->dom, fresh.text());
      break;
    case Node::Kind::raw_html:
      // Raw HTML is never patched: another text replaces the element as a whole.
      if (mounted->node.text() != fresh.text()) {
        replace(mounted, fresh);
        return;
      }
      break;
    case Node::Kind::component: {
      auto& child = *mounted->component;
      if (child.component != fresh.component() &&
          child.component->take_configuration(*fresh.component())) {
        call_hook(mounted->component, [](Component& c, Context& context) { c.on_update(context); });
        render_component(child);
      }
      break;
    }
    case Node::Kind::element:
      patch_element(*mounted, fresh);
      break;
    case Node::Kind::group:
      break;
  }
  mounted->node = fresh;
}

void Engine::patch_element(MountedNode& mounted, const Node& fresh) {
  const Node& old = mounted.node;
  if (old.classes() != fresh.classes()) {
    auto classes = joined_classes(fresh);
    if (classes.empty()) {
      host_.remove_attribute(mounted.dom, "class");
    } else {
      host_.set_attribute(mounted.dom, "class", classes);
    }
  }
  for (const auto& style : old.styles()) {
    bool kept = std::any_of(fresh.styles().begin(), fresh.styles().end(),
                            [&](const Style& s) { return s.property == style.property; });
    if (!kept) host_.remove_style(mounted.dom, style.property);
  }
  for (const auto& style : fresh.styles()) {
    auto previous = std::find_if(old.styles().begin(), old.styles().end(),
                                 [&](const Style& s) { return s.property == style.property; });
    if (previous == old.styles().end() || previous->value != style.value) {
      host_.set_style(mounted.dom, style.property, style.value);
    }
  }
  for (const auto& attribute : old.attributes()) {
    if (!fresh.attribute(attribute.name)) host_.remove_attribute(mounted.dom, attribute.name);
  }
  for (const auto& attribute : fresh.attributes()) {
    const std::string* previous = old.attribute(attribute.name);
    if (!previous || *previous != attribute.value) {
      host_.set_attribute(mounted.dom, attribute.name, attribute.value);
    }
  }
  patch_listeners(mounted, fresh);
  patch_children(mounted, fresh);
}

void Engine::patch_listeners(MountedNode& mounted, const Node& fresh) {
  std::vector<std::pair<EventKind, ListenerId>> kept;
  for (const auto& listener : fresh.listeners()) {
    auto existing = std::find_if(mounted.listeners.begin(), mounted.listeners.end(),
                                 [&](const auto& l) { return l.first == listener.kind; });
    if (existing != mounted.listeners.end()) {
      // The DOM listener stays; only the handler it calls is renewed.
      auto& record = listeners_[existing->second];
      record.handler = listener.handler;
      record.creator = listener.creator;
      kept.push_back(*existing);
      mounted.listeners.erase(existing);
    } else {
      kept.emplace_back(listener.kind, add_listener(mounted, listener));
    }
  }
  for (const auto& [kind, id] : mounted.listeners) {
    host_.remove_listener(mounted.dom, kind, id);
    listeners_.erase(id);
  }
  mounted.listeners = std::move(kept);
}

void Engine::patch_children(MountedNode& mounted, const Node& fresh) {
  const auto& children = fresh.children();
  std::size_t common = std::min(children.size(), mounted.children.size());
  for (std::size_t i = 0; i < common; ++i) patch(mounted.children[i], children[i]);
  for (std::size_t i = common; i < children.size(); ++i) {
    auto child = mount(children[i], &mounted, mounted.owner);
    host_.append_child(mounted.dom, child->dom);
    mounted.children.push_back(std::move(child));
  }
  while (mounted.children.size() > children.size()) {
    auto& last = mounted.children.back();
    host_.remove(last->dom);
    dismount(*last);
    host_.release(last->dom);
    mounted.children.pop_back();
  }
}

void Engine::replace(std::unique_ptr<MountedNode>& mounted, const Node& fresh) {
  auto replacement = mount(fresh, mounted->parent, mounted->owner);
  DomNode old_dom = mounted->dom;
  host_.replace(old_dom, replacement->dom);
  // Components whose root this node was now show the new one.
  for (auto* slot = mounted->parent; slot && slot->dom == old_dom; slot = slot->parent) {
    slot->dom = replacement->dom;
  }
  dismount(*mounted);
  host_.release(old_dom);
  mounted = std::move(replacement);
}

void Engine::dismount(ComponentMount& mount) {
  dismount(*mount.root);
  if (!mount.alive) return;
  mount.alive = false;
  mount.component->on_dismount();
  if (auto found = mounts_.find(mount.component.get());
      found != mounts_.end() && found->second.lock().get() == &mount) {
    mounts_.erase(found);
  }
}

void Engine::dismount(MountedNode& mounted) {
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

ListenerId Engine::add_listener(MountedNode& mounted, const Listener& listener) {
  ListenerId id = next_listener_++;
  listeners_[id] = {listener.handler, listener.creator, mounted.owner};
  host_.add_listener(mounted.dom, listener.kind, id);
  return id;
}

}  // namespace pwa::engine
