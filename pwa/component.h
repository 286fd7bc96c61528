#pragma once

// The component base. A component is a plain record with a render, optional hooks and
// configuration fields that its parent sets. When a parent renders again, the framework copies
// the configuration of the fresh child into the mounted one and leaves every other field (the
// component's own state) as it was.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "pwa/node.h"

namespace pwa {

class Context;

namespace engine {
struct ComponentMount;
class Reconciler;
}  // namespace engine

namespace detail {

class Readers;

// The browser engine's mount of one component instance while it is on the page. A copy of the
// instance is another instance, which is not on the page: copying leaves this out.
struct MountOf {
  engine::ComponentMount* mount = nullptr;
  MountOf() = default;
  MountOf(const MountOf& /*other*/) noexcept {}
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assigns nothing, to itself or not
  MountOf& operator=(const MountOf& /*other*/) noexcept { return *this; }
};

// Set by the base's empty hooks: a hook left as the base has it did nothing, so the engine owes
// the component no render after it.
bool& default_hook_ran();

}  // namespace detail

// When a component renders again as its parent does.
enum class Rerender : std::uint8_t {
  // The default: only when one of its configuration fields changed. What else its render
  // reads has its own way to render it again (its handlers and hooks, an observed key, a
  // Selection, invalidate()).
  when_configuration_changes,
  // At every render of its parent, for a render that reads what its parent holds through a
  // pointer and nothing tells it when that changes:
  //   static constexpr auto rerender = pwa::Rerender::with_every_parent_render;
  with_every_parent_render,
};

// What a page puts in the document's head. An empty field keeps the shell's value.
struct PageHead {
  std::string title;
  std::string description;
  bool operator==(const PageHead&) const = default;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = default;
  virtual ~Component() = default;

  virtual Node render() = 0;

  // Runs before the first render of a page for a new address, for the page and every component
  // in that render: on the server for each request, in the browser when it hydrates the
  // server's page and after every navigation (a link followed in place, back, forward). The
  // place to read the address (Context::route_param, page_url) and start loading what it names.
  virtual void on_route(Context&) {}
  // Runs where a render must match the server's: on the server for each request, after on_route,
  // and in the browser before the first render, which hydrates the server's page; not after
  // a navigation in the browser.
  virtual void on_pre_render(Context&) {}
  // Browser only.
  virtual void on_mount(Context&) { detail::default_hook_ran() = true; }
  virtual void on_nav(Context&) { detail::default_hook_ran() = true; }
  virtual void on_update(Context&) { detail::default_hook_ran() = true; }
  virtual void on_resize(Context&) { detail::default_hook_ran() = true; }
  virtual void on_app_update(Context&) { detail::default_hook_ran() = true; }
  virtual void on_dismount() {}

  // An error boundary's (pwa/error_boundary.h): takes the failure of a component inside it,
  // reported with Context::fail, and returns true to show its fallback from its next render.
  virtual bool catch_failure(std::string_view /*message*/) { return false; }

  // The document's title and description while this component is the page: asked by the
  // server after the pre-render hook (the static export included), and by the browser after
  // the navigation hooks, at the first load and after every navigation.
  virtual PageHead head() const { return {}; }

  // Asks for this component to render again in the current update pass (or the next one, when
  // none runs), from wherever its state was changed: a method that a child's handler called
  // through a callback or a pointer, say. Does nothing while it is not on a page in the browser.
  void invalidate();

  // A node holding a fresh copy, to stand in a tree.
  virtual Node copy_node() const = 0;
  // One value per component type.
  virtual const void* type() const = 0;
  // Copies the configuration fields of `fresh`, a component of the same type, into this one and
  // tells whether any of them had a different value.
  bool take_configuration(const Component& fresh) { return configure(fresh, true); }
  // Whether `other`, a component of the same type, has the same configuration.
  bool same_configuration(const Component& other) const {
    // Comparing only: configure leaves the fields alone when not taking.
    return !const_cast<Component*>(this)->configure(other, false);
  }

 protected:
  // Whether any configuration field differs from `other`'s; copies them first when `take`.
  // One function per type for both jobs: each is code the browser downloads.
  virtual bool configure(const Component& other, bool take) = 0;

 private:
  friend class engine::Reconciler;
  friend class detail::Readers;
  // Kept with the instance, as the engine finds the mount of a handler's component at every
  // event: no table of the mounted instances to search.
  detail::MountOf mounted_;
};

namespace detail {

template <class T>
struct is_function : std::false_type {};
template <class R, class... A>
struct is_function<std::function<R(A...)>> : std::true_type {};
template <class R, class... A>
struct is_function<Callback<R(A...)>> : std::true_type {};

template <class Member>
struct field_of : std::false_type {};
template <class T, class C>
struct field_of<T C::*> : std::true_type {
  using type = T;
};

}  // namespace detail

// A configuration field: a data member whose values compare with == (so that an unchanged
// parent render leaves the child alone). A pwa::Callback compares equal when it names the same
// function of the same object (see callback.h); a std::function never does.
template <class Member>
concept configuration_field = detail::field_of<Member>::value &&
    (detail::is_function<typename detail::field_of<Member>::type>::value ||
     std::equality_comparable<typename detail::field_of<Member>::type>);

// The configuration fields of a component type, as member pointers:
//   static auto configuration() { return pwa::fields(&Greeter::Iname, &Greeter::Ion_wave); }
template <class... Members>
requires(configuration_field<Members>&&...) constexpr std::tuple<Members...> fields(
    Members... members) {
  return {members...};
}

namespace detail {

template <class T>
struct is_std_function : std::false_type {};
template <class R, class... A>
struct is_std_function<std::function<R(A...)>> : std::true_type {};

// A std::function cannot be compared: two set ones count as different, so the fresh one is taken.
template <class T>
bool field_equal(const T& a, const T& b) {
  if constexpr (is_std_function<T>::value) {
    return !a && !b;
  } else {
    return a == b;
  }
}

// Whether a configuration field differs from the fresh one, which it takes when `take`. The
// common field types have one shared copy out of line instead of one per component type.
template <class T>
bool configure_field(T& self, const T& other, bool take) {
  bool differs = !field_equal(self, other);
  // An equal value is left as it is: most fields of most children are, at most renders.
  if (take && differs) self = other;
  return differs;
}
bool configure_field(std::string& self, const std::string& other, bool take);
bool configure_field(Node& self, const Node& other, bool take);
bool configure_field(Nodes& self, const Nodes& other, bool take);

template <class T>
const void* type_tag() {
  static const char tag = 0;
  return &tag;
}

}  // namespace detail

// Derive from ComponentOf<YourType> to get cloning, type identity and configuration copying.
// A type without configuration fields needs no `configuration()`. `Base` is Component or an
// interface derived from it.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  Node copy_node() const override {
    static_assert(alignof(Derived) <= alignof(std::max_align_t));
    return Node::holding(*this, sizeof(Derived), &copy_into);
  }

  const void* type() const override { return detail::type_tag<Derived>(); }

 protected:
  bool configure(const Component& other_component, bool take) override {
    bool differs = false;
    if constexpr (requires { Derived::rerender; }) {
      differs = Derived::rerender == Rerender::with_every_parent_render;
    }
    if constexpr (requires { Derived::configuration(); }) {
      auto& self = static_cast<Derived&>(*this);
      const auto& other = static_cast<const Derived&>(other_component);
      std::apply(
          [&](auto... member) {
            ((differs |= detail::configure_field(self.*member, other.*member, take)), ...);
          },
          Derived::configuration());
    }
    return differs;
  }

 private:
  static Component* copy_into(const Component& from, void* where) {
    return new (where) Derived(static_cast<const Derived&>(from));
  }
};

}  // namespace pwa
