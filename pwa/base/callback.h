#pragma once

// Callback: the framework's callable for handlers, steps, tasks and hooks. A std::function
// makes each lambda type carry a whole table of functions (clone, destroy, target, ...), which
// the browser downloads for every handler of the site. A Callback keeps a small lambda that
// copies as bytes in place, and any other in a shared block with a reference count: per lambda
// type there is one call function, and a destroy function only when the captures need one.
// Copies of a kept-apart lambda share it, so a mutable lambda's captures may be the same for
// every copy. Calling an empty Callback does nothing and returns a value-initialized result.
//
// Two callbacks compare equal when they are sure to do the same: both empty, copies of one kept
// apart, or the same function (a lambda type, a function pointer) with the same bytes in place,
// which is how a lambda that captures `this`, a pointer or an id names the same function of the
// same object at every render. Anything else counts as different, which at worst costs a render.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstring>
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

// What every Callback type holds, whatever its signature, so that copying, moving and
// destroying are one shared piece of code each, out of line.
struct CallbackState {
  void (*call)() = nullptr;        // the real call function, cast back before it is called
  CallbackBlock* block = nullptr;  // a lambda kept apart, shared by the copies
  alignas(void*) unsigned char local[2 * sizeof(void*)] = {};  // a lambda kept in place
};

void copy(CallbackState& to, const CallbackState& from);
void move(CallbackState& to, CallbackState& from);
void release(CallbackState& state);
bool same(const CallbackState& a, const CallbackState& b);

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
      Callback(F&& function) {  // NOLINT(google-explicit-constructor): lambdas stand for callbacks
    using Function = std::decay_t<F>;
    Call call;
    if constexpr (fits_inline<Function>) {
      ::new (static_cast<void*>(state_.local)) Function(std::forward<F>(function));
      call = [](const detail::CallbackState& state, Args... args) -> R {
        auto* stored = reinterpret_cast<const Function*>(state.local);
        return (*std::launder(const_cast<Function*>(stored)))(std::forward<Args>(args)...);
      };
    } else {
      state_.block = make<Function>(std::forward<F>(function));
      call = [](const detail::CallbackState& state, Args... args) -> R {
        return static_cast<Holder<Function>*>(state.block)->function(std::forward<Args>(args)...);
      };
    }
    state_.call = reinterpret_cast<void (*)()>(call);
  }

  Callback(const Callback& other) { detail::copy(state_, other.state_); }
  Callback(Callback&& other) noexcept { detail::move(state_, other.state_); }
  Callback& operator=(const Callback& other) {
    if (this != &other) {
      detail::release(state_);
      detail::copy(state_, other.state_);
    }
    return *this;
  }
  Callback& operator=(Callback&& other) noexcept {
    if (this != &other) {
      detail::release(state_);
      detail::move(state_, other.state_);
    }
    return *this;
  }
  ~Callback() { detail::release(state_); }

  explicit operator bool() const { return state_.call != nullptr; }
  bool operator==(const Callback& other) const { return detail::same(state_, other.state_); }

  R operator()(Args... args) const {
    if (!state_.call) return R();
    return reinterpret_cast<Call>(state_.call)(state_, std::forward<Args>(args)...);
  }

 private:
  using Call = R (*)(const detail::CallbackState&, Args...);

  // Small lambdas that copy as bytes (a `this` and an index, say) are kept in place: copying
  // them needs no code of their own and no allocation.
  template <class F>
  static constexpr bool fits_inline =
      sizeof(F) <= sizeof(detail::CallbackState::local) &&
      alignof(F) <= alignof(void*) && std::is_trivially_copyable_v<F>;

  template <class F>
  struct Holder : detail::CallbackBlock {
    template <class Given>
    explicit Holder(Given&& f) : function(std::forward<Given>(f)) {}
    F function;
  };

  template <class F, class Given>
  static detail::CallbackBlock* make(Given&& function) {
    static_assert(alignof(F) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    auto* holder = new Holder<F>(std::forward<Given>(function));
    if constexpr (!std::is_trivially_destructible_v<F>) {
      holder->destroy = [](detail::CallbackBlock* block) {
        static_cast<Holder<F>*>(block)->function.~F();
      };
    }
    return holder;
  }

  detail::CallbackState state_;
};

}  // namespace pwa
