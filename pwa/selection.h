#pragma once

// Selection: the one item of a list that stands out (the selected row, the open entry), which
// each item's render asks about with its own key. Setting another renders again only the two
// items whose answer changed, not the list that holds them: a list of a thousand rows pays for
// two rows, not for a thousand rows compared.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "pwa/base/ref.h"

namespace pwa {

namespace engine {
struct ComponentMount;
}  // namespace engine

namespace detail {

// The mounted components that asked about a key in their last render. A component asks again
// at each render, so an entry from an earlier one is stale and goes at the next tidying.
class Readers {
 public:
  Readers();
  // A copy of a component is another instance, not on the page: it starts with no readers.
  Readers(const Readers& other);
  Readers& operator=(const Readers& /*other*/) noexcept { return *this; }
  ~Readers();

  // Notes the component rendering now, if it is mounted, as asking about `key`.
  void read(std::size_t key) const;
  // Asks every component that asked about `key` in its last render to render again.
  void changed(std::size_t key);

 private:
  struct Reader {
    std::size_t key;
    Ref<engine::ComponentMount> mount;
    unsigned render;  // the mount's render that asked
  };
  void tidy() const;

  mutable std::vector<Reader> readers_;
  mutable std::size_t tidy_at_ = 64;
};

}  // namespace detail

template <class Key>
class Selection {
 public:
  Selection() = default;
  explicit Selection(Key value) : value_(std::move(value)) {}

  // In a render: whether `key` is the one selected. The rendering component renders again when
  // the answer changes.
  bool is(const Key& key) const {
    readers_.read(std::hash<Key>{}(key));
    return key == value_;
  }
  // The one selected, read without asking to be told of changes (in a handler, say).
  const Key& value() const { return value_; }
  void select(Key value) {
    if (value == value_) return;
    readers_.changed(std::hash<Key>{}(value_));
    value_ = std::move(value);
    readers_.changed(std::hash<Key>{}(value_));
  }

 private:
  Key value_{};
  detail::Readers readers_;
};

}  // namespace pwa
