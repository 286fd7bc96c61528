#include "pwa/engine/reconciler.h"

namespace pwa::engine {

namespace {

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

void Reconciler::render(ComponentMount& mount) {
  mount.dirty = false;
  ++mount.renders;
  Node rendered;
  {
    RenderScope scope(mount.component);
    rendered = root_of(mount.component->render());
  }
  patch(mount.root, rendered);
}

void Reconciler::patch(std::unique_ptr<MountedNode>& mounted, const Node& fresh) {
  // The very node shown, handed back by a render that kept it (as KeptNode does): nothing in
  // it can differ from what is on the page but the controls' live state, which a render sets
  // again.
  if (fresh.same_node(mounted->node) && !fresh.sets_properties() && !patching_copy_) return;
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
        hooks_.call_hook(mounted->component,
                         [](Component& c, Context& context) { c.on_update(context); });
        render(child);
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

void Reconciler::replace(std::unique_ptr<MountedNode>& mounted, const Node& fresh) {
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

}  // namespace pwa::engine
