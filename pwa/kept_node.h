#pragma once

// KeptNode: an item's node kept from one render of its list to the next, built again only when
// what it is built from changes. A list of a thousand items that renders again (an item taken
// out, two exchanged, a tenth of them changed) then builds the items that changed and hands the
// engine the very nodes it shows for the others, which it passes over without a copy, a
// comparison of their configuration or a render:
//
//   struct Row {
//     std::uint32_t id;
//     pwa::SharedText label;
//     pwa::KeptNode<pwa::SharedText> shown;  // built from the label
//   };
//   ...
//   range(rows_, [this](std::size_t, const Row& r) {
//     return r.shown(r.label, [&] { return Node(RowView{...}).with_key(pwa::decimal(r.id)); });
//   })
//
// The build must read nothing but the input and what stays the same for the item's life (its
// key, the list's `this`); anything else it reads is left as it was when the node was built. In
// a keyed list the build keys the node itself, so that the node kept is the keyed one (a range
// that keyed it would key a copy). A component in a kept node keeps its state while it is off
// the page and shows it again when it comes back.
//
// A component may keep parts of its own render the same way (the cells of a row that show
// only its id, the buttons over a list): the engine passes a node it shows already over
// without looking inside, unless the node sets a control's live state (Element::property),
// which every render sets again.

#include <utility>

#include "pwa/node.h"

namespace pwa {

template <class Input>
class KeptNode {
 public:
  // The node kept, or the one `build()` gives when there is none yet or `input` differs from
  // the last call's.
  template <class Build>
  Node operator()(const Input& input, Build&& build) const {
    if (node_.empty() || !(input == input_)) {
      node_ = Node(build());
      input_ = input;
    }
    return node_;
  }

  // Drops the node, so that the next call builds it again.
  void reset() const { node_ = Node(); }

 private:
  // A cache of what the item shows, which changes nothing of what the item is.
  mutable Node node_;
  mutable Input input_{};
};

}  // namespace pwa
