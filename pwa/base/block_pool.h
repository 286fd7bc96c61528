#pragma once

// BlockPool: blocks of one size for what the engine makes and drops by the thousand (the nodes
// of a list's rows, made again at each render of a row and dropped with the last one), kept
// on a free list when dropped and handed out again before the allocator is asked. A block
// taken from the list is a pointer's pop, where the browser module's small allocator searches
// its size classes for every row's tens of blocks. Each thread keeps its own list, up to a
// bound, so that a page that showed many rows once does not hold their memory for ever.

#include <cstddef>
#include <new>
#include <utility>

namespace pwa {

template <std::size_t Size>
class BlockPool {
 public:
  static void* take() {
    if constexpr (!pooling) return ::operator new(Size);
    List& list = free_list();
    if (Block* block = list.head) {
      list.head = block->next;
      --list.count;
      return block;
    }
    return ::operator new(Size);
  }

  static void give(void* taken) noexcept {
    List& list = free_list();
    if (!pooling || list.count >= kept_at_most) {
      ::operator delete(taken);
      return;
    }
    auto* block = static_cast<Block*>(taken);
    block->next = list.head;
    list.head = block;
    ++list.count;
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  // Every block to the allocator, so that AddressSanitizer sees a use after free.
  static constexpr bool pooling = false;
#else
  static constexpr bool pooling = true;
#endif
  struct Block {
    Block* next;
  };
  static_assert(Size >= sizeof(Block));
  // Twice the nodes of a table of a thousand rows rendered in full.
  static constexpr std::size_t kept_at_most = 1 << 15;

  struct List {
    Block* head = nullptr;
    std::size_t count = 0;
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() {
      while (head) ::operator delete(std::exchange(head, head->next));
    }
  };
  static List& free_list() {
    thread_local List list;
    return list;
  }
};

// Gives a type its blocks from the pool of its size: `struct MountedNode : Pooled<MountedNode>`.
// A type derived from it in turn, of another size, goes to the allocator as before.
template <class T>
struct Pooled {
  static void* operator new(std::size_t size) {
    return size == sizeof(T) ? BlockPool<sizeof(T)>::take() : ::operator new(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    if (size == sizeof(T)) {
      BlockPool<sizeof(T)>::give(block);
    } else {
      ::operator delete(block);
    }
  }
};

}  // namespace pwa
