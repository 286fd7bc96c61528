#include <algorithm>

#include "pwa/engine/reconciler.h"

namespace pwa::engine {

void Reconciler::patch_element(MountedNode& mounted, const Node& fresh) {
  patch_classes(mounted, fresh);
  patch_styles(mounted, fresh);
  patch_attributes(mounted, fresh);
  patch_listeners(mounted, fresh);
  patch_children(mounted, fresh);
  set_properties(mounted, fresh);
}

void Reconciler::set_properties(MountedNode& mounted, const Node& fresh) {
  // Every render, even one that sets what the last one did: the user may have changed the
  // control since, and the host compares with what the control holds now. After the
  // children, so that a list's value finds the options it names. A property the render stops
  // setting is left as the control holds it, as an unset one is.
  for (const auto& property : fresh.properties()) {
    host_.set_property(mounted.dom, property.name, property.value);
  }
}

void Reconciler::patch_classes(MountedNode& mounted, const Node& fresh) {
  if (mounted.node.classes() == fresh.classes()) return;
  const auto& classes = fresh.classes();
  if (classes.empty()) {
    host_.remove_attribute(mounted.dom, "class");
  } else {
    host_.set_attribute(mounted.dom, "class", classes);
  }
}

void Reconciler::patch_styles(MountedNode& mounted, const Node& fresh) {
  const auto& old = mounted.node.styles();
  for (const auto& style : old) {
    bool kept = std::any_of(fresh.styles().begin(), fresh.styles().end(),
                            [&](const Style& s) { return s.property == style.property; });
    if (!kept) host_.remove_style(mounted.dom, style.property);
  }
  for (const auto& style : fresh.styles()) {
    auto previous = std::find_if(old.begin(), old.end(),
                                 [&](const Style& s) { return s.property == style.property; });
    if (previous == old.end() || previous->value != style.value) {
      host_.set_style(mounted.dom, style.property, style.value);
    }
  }
}

void Reconciler::patch_attributes(MountedNode& mounted, const Node& fresh) {
  const Node& old = mounted.node;
  for (const auto& attribute : old.attributes()) {
    if (!fresh.attribute(attribute.name)) host_.remove_attribute(mounted.dom, attribute.name);
  }
  for (const auto& attribute : fresh.attributes()) {
    const std::string* previous = old.attribute(attribute.name);
    if (!previous || *previous != attribute.value) {
      host_.set_attribute(mounted.dom, attribute.name, attribute.value);
    }
  }
}

void Reconciler::patch_listeners(MountedNode& mounted, const Node& fresh) {
  // The kinds the last render listened for, in its order, as nearly every render gives them:
  // each handler is renewed where it is, with no list built for the ones kept.
  const auto& listeners = fresh.listeners();
  if (std::equal(listeners.begin(), listeners.end(), mounted.listeners.begin(),
                 mounted.listeners.end(),
                 [](const Listener& l, const auto& shown) { return l.kind == shown.first; })) {
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      listeners_.renew(mounted.listeners[i].second, listeners[i]);
    }
    return;
  }
  std::vector<std::pair<EventKind, ListenerId>> kept;
  for (const auto& listener : listeners) {
    auto existing = std::find_if(mounted.listeners.begin(), mounted.listeners.end(),
                                 [&](const auto& l) { return l.first == listener.kind; });
    if (existing != mounted.listeners.end()) {
      listeners_.renew(existing->second, listener);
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

ListenerId Reconciler::add_listener(MountedNode& mounted, const Listener& listener) {
  ListenerId id = listeners_.add(listener, mounted.owner);
  host_.add_listener(mounted.dom, listener.kind, id);
  return id;
}

}  // namespace pwa::engine
