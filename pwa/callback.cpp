#include "pwa/callback.h"

namespace pwa::detail {

void release(CallbackBlock* block) {
  if (!block || block->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (block->destroy) block->destroy(block);
  // The rest of the block is trivially destructible; its storage came from plain new.
  ::operator delete(static_cast<void*>(block));
}

}  // namespace pwa::detail
