// A node's children: unkeyed ones are matched by position, keyed ones by key. Keyed children
// that moved are put in place with the fewest insert_before calls: those on the longest run
// that kept its order stay where they are.

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "pwa/engine/reconciler.h"

namespace pwa::engine {

namespace {

bool any_keyed(const Nodes& children) {
  for (const auto& child : children) {
    if (!child.key().empty()) return true;
  }
  return false;
}

bool any_keyed(const std::vector<std::unique_ptr<MountedNode>>& children) {
  for (const auto& child : children) {
    if (!child->node.key().empty()) return true;
  }
  return false;
}

// For each key, the one index that carries it, or -1 when several do.
template <class KeyAt>
std::unordered_map<std::string_view, int> index_keys(std::size_t count, KeyAt key_at) {
  std::unordered_map<std::string_view, int> index;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view key = key_at(i);
    if (key.empty()) continue;
    auto [found, added] = index.try_emplace(key, static_cast<int>(i));
    if (!added) found->second = -1;
  }
  return index;
}

bool keyed_uniquely(const std::unordered_map<std::string_view, int>& index, std::string_view key,
                    std::size_t at) {
  if (key.empty()) return false;
  auto found = index.find(key);
  return found != index.end() && found->second == static_cast<int>(at);
}

// Marks the entries of `sequence` (-1 entries take no part) that lie on one of its longest
// strictly increasing subsequences.
std::vector<bool> longest_increasing_run(const std::vector<int>& sequence) {
  std::vector<int> tails;  // index into `sequence` of the smallest tail of each run length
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
  std::vector<bool> on_run(sequence.size(), false);
  for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i]) on_run[i] = true;
  return on_run;
}

}  // namespace

std::optional<std::string> duplicate_key(const Nodes& children) {
  if (!any_keyed(children)) return std::nullopt;
  std::unordered_set<std::string_view> seen;
  for (const auto& child : children) {
    const auto& key = child.key();
    if (!key.empty() && !seen.insert(key).second) return key;
  }
  return std::nullopt;
}

void Reconciler::patch_children(MountedNode& mounted, const Node& fresh) {
  const auto& children = fresh.children();
  if (any_keyed(children) || any_keyed(mounted.children)) {
    patch_children_by_key(mounted, children);
  } else {
    patch_children_by_position(mounted, children);
  }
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

void Reconciler::patch_children_by_key(MountedNode& mounted, const Nodes& children) {
  auto& old = mounted.children;
  if (auto duplicate = duplicate_key(children)) {
    host_.log_error("duplicate key \"" + *duplicate + "\" among the children of <" +
                    mounted.node.tag() + ">: those children are matched by position");
  }

  // Which old child each fresh one takes the place of, or -1 for none. Children without a key
  // of their own (none, or one their siblings share) pair up by position among themselves.
  std::vector<int> source(children.size(), -1);
  std::vector<bool> taken(old.size(), false);
  {
    auto fresh_keys = index_keys(
        children.size(), [&](std::size_t i) -> std::string_view { return children[i].key(); });
    auto old_keys = index_keys(
        old.size(), [&](std::size_t i) -> std::string_view { return old[i]->node.key(); });
    std::size_t next_unkeyed = 0;
    auto next_unkeyed_old = [&]() -> int {
      while (next_unkeyed < old.size() &&
             keyed_uniquely(old_keys, old[next_unkeyed]->node.key(), next_unkeyed)) {
        ++next_unkeyed;
      }
      return next_unkeyed < old.size() ? static_cast<int>(next_unkeyed++) : -1;
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
      const auto& key = children[i].key();
      if (keyed_uniquely(fresh_keys, key, i)) {
        if (auto found = old_keys.find(key); found != old_keys.end() && found->second >= 0) {
          source[i] = found->second;
        }
      } else {
        source[i] = next_unkeyed_old();
      }
      if (source[i] >= 0) taken[source[i]] = true;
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
