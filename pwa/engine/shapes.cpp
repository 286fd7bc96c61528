#include "pwa/engine/shapes.h"

namespace pwa::engine {

Shapes::Shape* Shapes::of(const void* type) {
  for (std::uint32_t i = 0; i < used; ++i) {
    if (shapes[i].type == type) return &shapes[i];
  }
  if (used == most) return nullptr;
  shapes[used].type = type;
  return &shapes[used++];
}

bool copyable(const Node& node) {
  if (node.is(Node::Kind::component) || node.is(Node::Kind::raw_html) ||
      node.has_keyed_children()) {
    return false;
  }
  for (const auto& child : node.children()) {
    if (!copyable(child)) return false;
  }
  return true;
}

}  // namespace pwa::engine
