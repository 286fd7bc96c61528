// A node's children: unkeyed ones are matched by position, keyed ones by key. Keyed children
// that moved are put in place with the fewest insert_before calls: those on the longest run
// that kept its order stay where they are.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "pwa/engine/reconciler.h"

namespace pwa::engine {

namespace {

// For each key, the one index that carries it: an open-addressed table, which is all the
// lookup a patch needs, in less code for the browser to download than a standard hash map.
class KeyIndex {
 public:
  template <class KeyAt>
  KeyIndex(std::size_t count, KeyAt key_at) : keys_(count) {
    std::size_t capacity = 8;
    while (capacity < count * 2) capacity *= 2;
    slots_.assign(capacity, -1);
    owners_.assign(capacity, -1);
    for (std::size_t i = 0; i < count; ++i) {
      keys_[i] = key_at(i);
      if (keys_[i].empty()) continue;
      std::size_t slot = slot_of(keys_[i]);
      if (slots_[slot] < 0) {
        slots_[slot] = owners_[slot] = static_cast<int>(i);
      } else {
        owners_[slot] = -1;
        if (duplicate_.empty()) duplicate_ = keys_[i];
      }
    }
  }

  // The index that alone carries `key`, or -1 when none or several do.
  int find(std::string_view key) const { return owners_[slot_of(key)]; }
  bool keyed_uniquely(std::size_t at) const {
    return !keys_[at].empty() && find(keys_[at]) == static_cast<int>(at);
  }
  // A key that several carry, or empty text.
  std::string_view duplicate() const { return duplicate_; }

 private:
  // The slot that holds `key`, or the empty one where it would go.
  std::size_t slot_of(std::string_view key) const {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] >= 0 && keys_[slots_[slot]] != key) slot = (slot + 1) & mask;
    return slot;
  }

  std::vector<std::string_view> keys_;
  std::vector<int> slots_;   // the first index that carries the key held there, or -1
  std::vector<int> owners_;  // that index, or -1 when others carry the key too
  std::string_view duplicate_;
};

// Marks the entries of `sequence` (-1 entries take no part) that lie on one of its longest
// strictly increasing subsequences.
std::vector<int> longest_increasing_run(const std::vector<int>& sequence) {
  std::vector<int> tails;  // index into `sequence` of the smallest tail of each run length
  tails.reserve(sequence.size());
  std::vector<int> previous(sequence.size(), -1);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    int value = sequence[i];
    if (value < 0) continue;
    std::size_t low = 0;
    std::size_t high = tails.size();
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      if (sequence[tails[middle]] < value) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low > 0) previous[i] = tails[low - 1];
    if (low == tails.size()) {
      tails.push_back(static_cast<int>(i));
    } else {
      tails[low] = static_cast<int>(i);
    }
  }
  std::vector<int> on_run(sequence.size(), 0);
  for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i]) on_run[i] = 1;
  return on_run;
}

}  // namespace

std::optional<std::string> duplicate_key(const Nodes& children) {
  KeyIndex index(children.size(),
                 [&](std::size_t i) -> std::string_view { return children[i].key(); });
  if (index.duplicate().empty()) return std::nullopt;
  return std::string(index.duplicate());
}

void Reconciler::report_duplicate_key(std::string_view tag, std::string_view key) {
  host_.log_error("duplicate key \"" + std::string(key) + "\" among the children of <" +
                  std::string(tag) + ">: those children are matched by position");
}

void Reconciler::patch_children(MountedNode& mounted, const Node& fresh) {
  const auto& children = fresh.children();
  if (fresh.has_keyed_children() || mounted.keyed_children) {
    patch_children_by_key(mounted, children);
  } else {
    patch_children_by_position(mounted, children);
  }
  mounted.keyed_children = fresh.has_keyed_children();
}

void Reconciler::patch_children_by_position(MountedNode& mounted, const Nodes& children) {
  std::size_t common = std::min(children.size(), mounted.children.size());
  for (std::size_t i = 0; i < common; ++i) patch(mounted.children[i], children[i]);
  for (std::size_t i = common; i < children.size(); ++i) {
    auto child = mount(children[i], &mounted, mounted.owner);
    host_.append_child(mounted.dom, child->dom);
    mounted.children.push_back(std::move(child));
  }
  while (mounted.children.size() > children.size()) {
    remove(*mounted.children.back());
    mounted.children.pop_back();
  }
}

// Where the fresh children's keys differ from those of the shown ones at the same places, when
// the two lists are as long: how many places (three standing for more, and for lists of other
// lengths) and the first two.
struct KeyChanges {
  std::size_t count = 3;
  std::size_t at[2] = {0, 0};
};

KeyChanges key_changes(const std::vector<std::unique_ptr<MountedNode>>& old,
                       const Nodes& children) {
  KeyChanges changes;
  if (old.size() != children.size()) return changes;
  changes.count = 0;
  for (std::size_t i = 0; i < old.size() && changes.count < 3; ++i) {
    // A node kept from the last render is the one shown, key and all.
    if (old[i]->node.same_node(children[i]) || old[i]->node.key() == children[i].key()) continue;
    if (changes.count < 2) changes.at[changes.count] = i;
    ++changes.count;
  }
  return changes;
}

// Whether `children` are the shown ones with some taken out, in the same order: what removing
// items from a list looks like. Pairing each fresh child with the next shown one of its key is
// then what matching by key finds (no key is shared, and the unkeyed children, none of them
// taken out, pair up in order among themselves), and it needs no index and no moves.
bool only_removed(const MountedNode& mounted, const Nodes& children) {
  const auto& old = mounted.children;
  if (children.size() >= old.size() || mounted.duplicate_keys) return false;
  std::size_t next = 0;
  std::ptrdiff_t unkeyed = 0;  // shown ones less fresh ones
  for (const auto& child : old) {
    const auto& key = child->node.key();
    unkeyed += key.empty();
    if (next < children.size() && key == children[next].key()) {
      unkeyed -= key.empty();
      ++next;
    }
  }
  return next == children.size() && unkeyed == 0;
}

void Reconciler::patch_children_by_key(MountedNode& mounted, const Nodes& children) {
  auto& old = mounted.children;

  // The shapes most updates of a list take, where each fresh child takes the place of the one
  // at its index, which is what matching by key would find, with no index to build: the same
  // keys in the same order (an item changed; keys shared by several children keep their place
  // too, and are reported as on every patch), two children with keys of their own that
  // exchanged places, or some children taken out.
  auto changes = key_changes(old, children);
  auto [first, second] = changes.at;
  bool exchange = changes.count == 2 && !mounted.duplicate_keys &&
                  !old[first]->node.key().empty() && !old[second]->node.key().empty() &&
                  children[first].key() == old[second]->node.key() &&
                  children[second].key() == old[first]->node.key();
  bool in_place = changes.count == 0 || exchange;
  if (changes.count == 0 && mounted.duplicate_keys) {
    report_duplicate_key(mounted.node.tag(), duplicate_key(children).value_or(""));
  }
  if (!in_place && only_removed(mounted, children)) {
    std::vector<std::unique_ptr<MountedNode>> kept;
    kept.reserve(children.size());
    for (auto& child : old) {
      if (kept.size() < children.size() && child->node.key() == children[kept.size()].key()) {
        kept.push_back(std::move(child));
      } else {
        remove(*child);
      }
    }
    old = std::move(kept);
    in_place = true;
  }
  if (in_place) {
    if (exchange) std::swap(old[first], old[second]);
    for (std::size_t i = 0; i < children.size(); ++i) patch(old[i], children[i]);
    if (exchange) {
      // The one now at `second` goes before what follows that place; the one now at `first`,
      // when others lie between the two, before what follows that one.
      DomNode after = second + 1 < old.size() ? old[second + 1]->dom : 0;
      host_.insert_before(mounted.dom, old[second]->dom, after);
      if (second > first + 1)
        host_.insert_before(mounted.dom, old[first]->dom, old[first + 1]->dom);
    }
    return;
  }

  // Which old child each fresh one takes the place of, or -1 for none. Children without a key
  // of their own (none, or one their siblings share) pair up by position among themselves.
  std::vector<int> source(children.size(), -1);
  std::vector<int> taken(old.size(), 0);
  {
    KeyIndex fresh_keys(children.size(),
                        [&](std::size_t i) -> std::string_view { return children[i].key(); });
    KeyIndex old_keys(old.size(),
                      [&](std::size_t i) -> std::string_view { return old[i]->node.key(); });
    mounted.duplicate_keys = !fresh_keys.duplicate().empty();
    if (mounted.duplicate_keys) report_duplicate_key(mounted.node.tag(), fresh_keys.duplicate());
    std::size_t next_unkeyed = 0;
    auto next_unkeyed_old = [&]() -> int {
      while (next_unkeyed < old.size() && old_keys.keyed_uniquely(next_unkeyed)) {
        ++next_unkeyed;
      }
      return next_unkeyed < old.size() ? static_cast<int>(next_unkeyed++) : -1;
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
      const auto& key = children[i].key();
      if (fresh_keys.keyed_uniquely(i)) {
        source[i] = old_keys.find(key);
      } else {
        source[i] = next_unkeyed_old();
      }
      if (source[i] >= 0) taken[source[i]] = 1;
    }
  }

  for (std::size_t j = 0; j < old.size(); ++j) {
    if (!taken[j]) remove(*old[j]);
  }
  std::vector<std::unique_ptr<MountedNode>> placed(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (source[i] >= 0) {
      placed[i] = std::move(old[source[i]]);
      patch(placed[i], children[i]);
    } else {
      placed[i] = mount(children[i], &mounted, mounted.owner);
    }
  }

  // From the end, so that each child's next sibling is already where it belongs.
  auto stays = longest_increasing_run(source);
  for (std::size_t i = children.size(); i-- > 0;) {
    if (stays[i]) continue;
    DomNode before = i + 1 < placed.size() ? placed[i + 1]->dom : 0;
    host_.insert_before(mounted.dom, placed[i]->dom, before);
  }
  old = std::move(placed);
}

}  // namespace pwa::engine
