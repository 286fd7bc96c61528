#include "pwa/base/callback.h"

#include <cstring>

namespace pwa::detail {

void copy(CallbackState& to, const CallbackState& from) {
  to = from;
  if (to.block) to.block->references.fetch_add(1, std::memory_order_relaxed);
}

void move(CallbackState& to, CallbackState& from) {
  to = from;
  from = CallbackState();
}

void release(CallbackState& state) {
  CallbackBlock* block = state.block;
  state = CallbackState();
  if (!block || block->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (block->destroy) block->destroy(block);
  // The rest of the block is trivially destructible; its storage came from plain new.
  ::operator delete(static_cast<void*>(block));
}

bool same(const CallbackState& a, const CallbackState& b) {
  if (a.call != b.call || a.block != b.block) return false;
  // A lambda kept in place is its captures: the same bytes call the same function of the same
  // objects. The bytes past a small lambda are zero in every callback. Padding between captures
  // may differ, which makes equal callbacks count as different, never the other way round.
  return a.block || std::memcmp(a.local, b.local, sizeof a.local) == 0;
}

}  // namespace pwa::detail
