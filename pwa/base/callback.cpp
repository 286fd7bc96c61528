#include "pwa/base/callback.h"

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

}  // namespace pwa::detail
