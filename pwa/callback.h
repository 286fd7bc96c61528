#pragma once

// Callback: the framework's callable for handlers, steps, tasks and hooks. A std::function
// makes each lambda type carry a whole table of functions (clone, destroy, target, ...), which
// the browser downloads for every handler of the site. A Callback holds its lambda once, in a
// shared block with a reference count: per lambda type there is one call function, and a
// destroy function only when the captures need one. Copies share the lambda, so a mutable
// lambda's captures are the same for every copy. Calling an empty Callback does nothing and
// returns a value-initialized result.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace pwa {

namespace detail {

struct CallbackBlock {
  std::atomic<unsigned> references{1};
  // Destroys the lambda in place, or nullptr when there is nothing to destroy.
  void (*destroy)(CallbackBlock*) = nullptr;
};

inline void retain(CallbackBlock* block) {
  if (block) block->references.fetch_add(1, std::memory_order_relaxed);
}

// Out of line, so each Callback type shares one release.
void release(CallbackBlock* block);

}  // namespace detail

template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
 public:
  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  template <class F>
  requires(!std::same_as<std::decay_t<F>, Callback> && std::invocable<std::decay_t<F>&, Args...>)
      Callback(F&& function)  // NOLINT(google-explicit-constructor): lambdas stand for callbacks
      : block_(make<std::decay_t<F>>(std::forward<F>(function))) {}

  Callback(const Callback& other) : block_(other.block_) { detail::retain(block_); }
  Callback(Callback&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Callback& operator=(Callback other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~Callback() { detail::release(block_); }

  explicit operator bool() const { return block_ != nullptr; }

  R operator()(Args... args) const {
    if (!block_) return R();
    return static_cast<Block*>(block_)->call(block_, std::forward<Args>(args)...);
  }

 private:
  struct Block : detail::CallbackBlock {
    R (*call)(detail::CallbackBlock*, Args...) = nullptr;
  };
  template <class F>
  struct Holder : Block {
    explicit Holder(F&& f) : function(std::move(f)) {}
    explicit Holder(const F& f) : function(f) {}
    F function;
  };

  template <class F, class Given>
  static detail::CallbackBlock* make(Given&& function) {
    static_assert(alignof(F) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    auto* holder = new Holder<F>(std::forward<Given>(function));
    holder->call = [](detail::CallbackBlock* block, Args... args) -> R {
      return static_cast<Holder<F>*>(block)->function(std::forward<Args>(args)...);
    };
    if constexpr (!std::is_trivially_destructible_v<F>) {
      holder->destroy = [](detail::CallbackBlock* block) {
        static_cast<Holder<F>*>(block)->function.~F();
      };
    }
    return holder;
  }

  detail::CallbackBlock* block_ = nullptr;
};

}  // namespace pwa
