#pragma once

// A component shown many times (the rows of a list) has its root built by the host as a copy
// of one it keeps, rather than node by node: one crossing of the page's DOM for the copy instead
// of one for each element, class, attribute and child. The engine keeps the description the
// copy was made from and patches it into what the component renders, as it patches any update:
// only what differs (the texts, a class) is written, and the listeners are added.

#include <cstdint>

#include "pwa/engine/host.h"
#include "pwa/node.h"

namespace pwa::engine {

struct Shapes {
  struct Shape {
    const void* type = nullptr;  // the component type whose root it is
    Node shown;                  // the description the host's copy shows
    DomNode kept = 0;            // the host's copy, once it keeps one
    bool seen = false;           // mounted once: the second mount keeps it
  };
  // Few component types of an app are shown more than once; the rest mount as they always do.
  static constexpr std::uint32_t most = 16;

  // The entry of `type`, made now when it is new; nullptr when every entry is taken.
  Shape* of(const void* type);

  Shape shapes[most];
  std::uint32_t used = 0;
};

// Whether the engine can take a copy of `node`'s subtree for what it shows: no component (whose
// mount a copy can't make), no raw HTML (whose nodes it doesn't know) and no keyed children.
// A control's live state is copied too, and set again as every render sets it.
bool copyable(const Node& node);

}  // namespace pwa::engine
