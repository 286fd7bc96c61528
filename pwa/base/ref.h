#pragma once

// Ref: shared ownership counted in the object itself, for what the framework shares in the
// browser module (mounts, contexts, shared texts). std::shared_ptr's control block has its
// code in the prebuilt C++ library, which is built with type information: one shared_ptr
// brings the library's whole RTTI support into a module that is otherwise built without it.
// A Ref needs one allocation per object and no code outside this header. There are no weak
// references: a holder that must not act on an object in its last days checks a flag the
// object keeps (as queued work does with ComponentMount::alive).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace pwa {

class Node;

// The count of an object's holders; a type that Refs hold derives from it publicly. Copying
// an object starts a new count.
class RefCounted {
 protected:
  RefCounted() = default;
  RefCounted(const RefCounted& /*other*/) noexcept {}
  RefCounted& operator=(const RefCounted& /*other*/) noexcept { return *this; }
  ~RefCounted() = default;

 private:
  template <class T>
  friend class Ref;
  friend class Node;  // releases its data by where the data's component lives
  mutable std::atomic<std::uint32_t> refs_{0};
};

// Holds an object made with new (make_ref does) and deletes it as a T when the last Ref lets
// go: T is the object's own type, or a base with a virtual destructor.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): stands in for no object
  // Holds `object`, which may be held already: the count is in the object.
  explicit Ref(T* object) noexcept : object_(object) { retain(); }
  Ref(const Ref& other) noexcept : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { release(); }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.object_ == b.object_; }

 private:
  void retain() const noexcept {
    if (object_) object_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (object_ && object_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object_;
  }

  T* object_ = nullptr;
};

template <class T, class... Args>
Ref<T> make_ref(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace pwa
