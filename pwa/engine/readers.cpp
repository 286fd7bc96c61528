// The readers of a Selection: which mounted components asked about which key, kept as a plain
// list that each change walks once. Keys stand as their hashes; two keys that share one only
// cost a render more.

#include <algorithm>

#include "pwa/engine/mount_tree.h"
#include "pwa/engine/update_queue.h"
#include "pwa/selection.h"

namespace pwa::detail {

Readers::Readers() = default;
Readers::Readers(const Readers& /*other*/) {}
Readers::~Readers() = default;

void Readers::read(std::size_t key) const {
  const Component* rendering = rendering_component();
  engine::ComponentMount* mount = rendering ? rendering->mounted_.mount : nullptr;
  // On the server, and for a copy that is not on the page, nobody is to be told.
  if (!mount || !mount->queue) return;
  if (readers_.size() >= tidy_at_) tidy();
  readers_.push_back({key, Ref<engine::ComponentMount>(mount), mount->renders});
}

void Readers::changed(std::size_t key) {
  for (const auto& reader : readers_) {
    const auto& mount = *reader.mount;
    if (reader.key == key && mount.alive && mount.renders == reader.render) {
      mount.queue->mark_dirty(*reader.mount);
    }
  }
}

void Readers::tidy() const {
  std::erase_if(readers_,
                [](const Reader& r) { return !r.mount->alive || r.mount->renders != r.render; });
  // Twice what is left, so that a list rendering again and again tidies now and then, not at
  // every read.
  tidy_at_ = std::max<std::size_t>(64, readers_.size() * 2);
}

}  // namespace pwa::detail
