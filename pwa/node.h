#pragma once

// Element trees as values. A render returns a Node; the server writes it as HTML and the browser
// engine mounts and patches it. Nodes share their data, so copying a tree is cheap; they are built
// once by the builders below and never changed afterwards.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pwa/base/callback.h"
#include "pwa/base/ref.h"
#include "pwa/base/text.h"

namespace pwa {

class Component;
class Context;
class Event;

enum class EventKind : std::uint8_t {
  click,
  change,
  submit,
  mouse_over,
  mouse_move,
  mouse_out,
  input,     // each edit of a control's text, where change waits until it is left
  key_down,  // Event::key() names the key
  key_up,
  focus,  // focus and blur reach only the element itself, not its ancestors
  blur,
};

// The DOM's name of an event kind ("click", "mouseover", ...).
std::string_view event_name(EventKind kind);

using EventHandler = Callback<void(Context&, Event&)>;

struct Attribute {
  std::string name;
  std::string value;
  bool boolean = false;  // written as its name alone
  bool operator==(const Attribute&) const = default;
};

// The live state of a form control: the text an input holds, whether a box is checked or an
// option selected. A browser keeps it apart from the attribute of the same name, which only
// gives the state before anyone touched the control; a render that sets a property wins over
// what the user left in the control.
struct Property {
  std::string name;
  std::string value;  // a boolean property ("checked", "selected"): empty for false
  bool operator==(const Property&) const = default;
};

// Whether a property named so holds true or false rather than a text.
bool is_boolean_property(std::string_view name);

struct Style {
  std::string property;
  std::string value;
  bool operator==(const Style&) const = default;
};

struct Listener {
  EventKind kind;
  EventHandler handler;
  // The component whose render made the handler: it runs for that component.
  const Component* creator = nullptr;
};

namespace detail {

// The component whose render is running on this thread, if any.
const Component*& rendering_component();

}  // namespace detail

// Marks `component` as rendering for as long as the scope lasts.
class RenderScope {
 public:
  explicit RenderScope(const Component* component) : previous_(detail::rendering_component()) {
    detail::rendering_component() = component;
  }
  ~RenderScope() { detail::rendering_component() = previous_; }
  RenderScope(const RenderScope&) = delete;
  RenderScope& operator=(const RenderScope&) = delete;

 private:
  const Component* previous_;
};

class Node;

namespace detail {

// Counted by the nodes that hold it; copying the data starts a new count.
struct NodeData : RefCounted {
  enum class Kind : std::uint8_t { element, text, raw_html, component, group };
  Kind kind = Kind::element;
  // component: where the component lives, which goes with the data. Inside, it stands in the
  // same block as this data, right after it, so placing a fresh one in a tree (every item of
  // a list, at every render) is one allocation; a page, made on its own, is owned apart.
  enum class Holding : std::uint8_t { none, inside, apart };
  Holding holding = Holding::none;
  std::string tag;   // element
  std::string text;  // text, raw HTML
  // element: the class names in the order added, one blank between two, as the class
  // attribute holds them: one text to build, compare and write, not a text per name
  std::string classes;
  std::vector<Style> styles;          // element, in the order set
  std::vector<Attribute> attributes;  // element, in the order set
  std::vector<Property> properties;   // element, in the order set
  std::vector<Listener> listeners;    // element
  std::vector<Node> children;         // element, group
  Component* component = nullptr;     // component
  std::string key;                    // empty for none
  // element: whether a child carried a key when it was added, so that patching a long
  // unkeyed list need not look at every child to know it
  bool keyed_children = false;
  // element: whether it or an element below it sets a property, which every render sets
  // again, so that a node shown as it is can be passed over when it sets none
  bool sets_properties = false;
};

// Copies a component of the type that gives this function into `where`.
using CopyComponent = Component* (*)(const Component& from, void* where);

// How the builders of node.cpp reach the data of the nodes they make.
struct NodeAccess;

}  // namespace detail

class Element;

class Node {
 public:
  using Kind = detail::NodeData::Kind;

  // The empty node: dropped wherever a list of nodes is filtered.
  Node() = default;
  Node(const Node& other) noexcept : data_(other.data_) { retain(); }
  Node(Node&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  Node& operator=(Node other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~Node() { release(); }

  // A component placed in a tree. The tree holds its own copy, which the server renders and
  // the browser mounts.
  template <class C>
  requires std::derived_from<C, Component> Node(
      const C& component);  // NOLINT(google-explicit-constructor): components stand in trees

  // A component that lived on its own, which the node now owns.
  explicit Node(std::unique_ptr<Component> component);

  // A node of a fresh copy of `component`, made by `copy` (see ComponentOf) in the node's own
  // block. `size` is that of the copy's type, aligned no stricter than std::max_align_t.
  static Node holding(const Component& component, std::size_t size, detail::CopyComponent copy);

  bool empty() const { return data_ == nullptr; }
  Kind kind() const { return data_->kind; }
  bool is(Kind kind) const { return data_ && data_->kind == kind; }

  const std::string& tag() const { return data_->tag; }
  const std::string& text() const { return data_->text; }
  // The class names, blank-separated, as the class attribute gives them.
  const std::string& classes() const { return data_->classes; }
  const std::vector<Style>& styles() const { return data_->styles; }
  const std::vector<Attribute>& attributes() const { return data_->attributes; }
  const std::vector<Property>& properties() const { return data_->properties; }
  const std::vector<Listener>& listeners() const { return data_->listeners; }
  const std::vector<Node>& children() const { return data_->children; }
  // The component, which lives as long as a copy of this node does.
  Component* component() const { return data_->component; }
  // What identifies the node among its siblings across renders; empty when it has none.
  // An element takes its key before it goes into a list.
  const std::string& key() const { return data_->key; }
  bool has_keyed_children() const { return data_->keyed_children; }
  // Whether the element or one below it (not inside a component) sets a property.
  bool sets_properties() const { return data_->sets_properties; }
  // Whether the two are one node, not copies: what a render hands back kept from the last.
  bool same_node(const Node& other) const { return data_ == other.data_; }
  // The node with `key`: keyed siblings are matched by key, so a moved item moves its DOM
  // node, and a component its state, instead of taking on its new neighbour's.
  Node with_key(std::string key) const&;
  Node with_key(std::string key) &&;

  // The value of an attribute, or nullptr when it is not set.
  const std::string* attribute(std::string_view name) const;
  // The value of a property, or nullptr when the render does not set it.
  const std::string* property(std::string_view name) const;

  // Two trees are equal when they would show the same: the same structure, texts, classes,
  // styles, attributes, the same kinds of listeners and components of the same type with equal
  // configuration. Handlers themselves cannot be compared.
  friend bool operator==(const Node& a, const Node& b);

 private:
  friend class Element;
  friend struct detail::NodeAccess;

  // Holds `data`, which nobody holds yet.
  explicit Node(detail::NodeData* data) noexcept : data_(data) { retain(); }
  // Fresh data of `kind`, held by this node alone.
  static Node fresh(Kind kind);
  detail::NodeData& data() const { return *data_; }
  // Whether this node is the only holder of its data, which it may then give up.
  bool holds_alone() const { return data_->refs_.load(std::memory_order_acquire) == 1; }
  void retain() const noexcept {
    if (data_) data_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;

  detail::NodeData* data_ = nullptr;
};

using Nodes = std::vector<Node>;

// Filters a list of nodes the way every setter that takes elements does: empty entries are
// dropped and a condition or a range is replaced by the nodes it yields, in order.
void append_filtered(Nodes& out, const Node& node);
// The same for a node given up: a group held by nobody else hands its list over.
void append_filtered(Nodes& out, Node&& node);
Nodes filtered(const Nodes& nodes);

inline void append_filtered(Nodes& out, const Nodes& list) {
  for (const auto& node : list) append_filtered(out, node);
}

// The filtered list of any mix of nodes, elements, components and lists of nodes.
template <class... Args>
Nodes nodes(Args&&... args) {
  Nodes out;
  [[maybe_unused]] auto add = [&out](const auto& arg) {
    if constexpr (std::is_same_v<std::decay_t<decltype(arg)>, Nodes>) {
      append_filtered(out, arg);
    } else {
      append_filtered(out, Node(arg));
    }
  };
  (add(args), ...);
  return out;
}

// What body() takes: a Node, an Element, a component or a list of nodes. A text is not one: it
// goes in with .text(...) or pwa::text(...), so that it is escaped as a text.
template <class T>
concept element_child = std::convertible_to<T, Node> || std::same_as<std::decay_t<T>, Nodes> ||
    std::derived_from<std::decay_t<T>, Component>;

// Builds one HTML element. Each method adds to the element and returns it, so calls chain:
//   div().cls("block").style("display", "none").body(p().text("hi"))
// Names (of styles, attributes, properties) are texts fixed in the code, taken as `const char*`:
// a literal then costs its call site one address, where a std::string or std::string_view
// argument is built in memory first, which is code at every call site of the browser module.
// Values, texts and classes that are often literals have a `const char*` overload for the same
// reason.
class Element {
 public:
  explicit Element(std::string tag);

  // Appends classes; the text may hold several, separated by blanks. Empty text adds nothing.
  Element& cls(std::string_view classes);
  Element& cls(const char* classes) { return cls(std::string_view(classes)); }
  Element& style(const char* property, std::string value);
  Element& style(const char* property, const char* value);
  // An empty id is left out.
  Element& id(std::string value) { return value.empty() ? *this : attr("id", std::move(value)); }
  Element& attr(const char* name, std::string value);
  Element& attr(const char* name, const char* value);
  // A boolean attribute: present (written without a value) when on, absent otherwise.
  Element& flag(const char* name, bool on = true);
  // The control's live state, set on every render against what the control holds now (see
  // Property); the server writes it as the matching attribute.
  Element& value(std::string text) { return property("value", std::move(text)); }
  Element& checked(bool on) { return property("checked", on ? "true" : ""); }
  Element& selected(bool on) { return property("selected", on ? "true" : ""); }
  Element& property(const char* name, std::string value);

  Element& on(EventKind kind, EventHandler handler);
  Element& on_click(EventHandler handler) { return on(EventKind::click, std::move(handler)); }
  Element& on_change(EventHandler handler) { return on(EventKind::change, std::move(handler)); }
  Element& on_submit(EventHandler handler) { return on(EventKind::submit, std::move(handler)); }
  Element& on_mouse_over(EventHandler handler) {
    return on(EventKind::mouse_over, std::move(handler));
  }
  Element& on_mouse_move(EventHandler handler) {
    return on(EventKind::mouse_move, std::move(handler));
  }
  Element& on_mouse_out(EventHandler handler) {
    return on(EventKind::mouse_out, std::move(handler));
  }
  Element& on_input(EventHandler handler) { return on(EventKind::input, std::move(handler)); }
  Element& on_key_down(EventHandler handler) { return on(EventKind::key_down, std::move(handler)); }
  Element& on_key_up(EventHandler handler) { return on(EventKind::key_up, std::move(handler)); }
  Element& on_focus(EventHandler handler) { return on(EventKind::focus, std::move(handler)); }
  Element& on_blur(EventHandler handler) { return on(EventKind::blur, std::move(handler)); }

  // Appends a text node.
  Element& text(std::string text);
  Element& text(const char* text);

  // Identifies the element among its siblings (see Node::with_key).
  Element& key(std::string key);

  // Appends children, filtered: a Node, an Element, a component or a list of nodes each.
  template <class... Args>
  requires(element_child<Args>&&...) Element& body(Args&&... children) {
    // Room for one node each up front (most children are one), so that a row of a few cells
    // allocates its list once instead of growing it cell by cell.
    if constexpr (sizeof...(Args) > 1) reserve_children(sizeof...(Args));
    (add_child(std::forward<Args>(children)), ...);
    return *this;
  }

  operator Node() const { return node_; }  // NOLINT(google-explicit-constructor)

 private:
  void reserve_children(std::size_t more);
  void add_child(const Nodes& children);
  void add_child(const Node& child);
  void add_child(Node&& child);
  template <class C>
  requires(!std::same_as<std::decay_t<C>, Nodes> &&
           !std::same_as<std::decay_t<C>, Node>) void add_child(C&& child) {
    add_child(Node(std::forward<C>(child)));
  }

  detail::NodeData& data() { return node_.data(); }

  Node node_;
};

Element elem(const char* tag);
Element a();
Element aside();
Element audio();
Element button();
Element div();
Element form();
Element h1();
Element h2();
Element img();
Element input();
Element label();
Element li();
Element option();
Element p();
Element select();
Element span();
Element textarea();
Element ul();

Node text(std::string text);

// Raw HTML, the one way to put markup into a tree unescaped. Its root is the element that the
// text opens with; a text that does not open with a tag shows as an empty div.
Node raw(std::string html);

// A condition: yields the node while `condition` holds, nothing otherwise.
Node when(bool condition, const Node& node);
template <class Build>
requires std::invocable<Build> Node when(bool condition, Build&& build) {
  return condition ? when(true, Node(build())) : Node();
}

// A group of nodes that stands in a list as the nodes it holds.
Node group(Nodes nodes);

// A range over a list: yields build(index, item) for each item, in order.
template <class T, class Build>
Node range(const std::vector<T>& items, Build&& build) {
  Nodes out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) append_filtered(out, Node(build(i, items[i])));
  return group(std::move(out));
}

namespace detail {

inline std::string key_text(std::string key) {
  return key;
}
template <class T>
requires std::integral<T> std::string key_text(T key) {
  return pwa::decimal(key);
}

}  // namespace detail

// What a keyed range's key_of gives: a text or a whole number, which keys compare as texts.
template <class Key>
concept list_key = std::convertible_to<Key, std::string> || std::integral<Key>;

// A keyed range: yields build(index, item) for each item, keyed by key_of(item) (a text or a
// whole number), so that the items' nodes follow them when the list changes. Each item should
// build one node.
template <class T, class KeyOf, class Build>
requires std::invocable<KeyOf, const T&> && list_key<std::invoke_result_t<KeyOf, const T&>> Node
range(const std::vector<T>& items, KeyOf&& key_of, Build&& build) {
  Nodes out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    Node built(build(i, items[i]));
    if (built.empty()) continue;
    append_filtered(out, std::move(built).with_key(detail::key_text(key_of(items[i]))));
  }
  return group(std::move(out));
}

// A range over a map: yields build(key, value) in ascending order of the keys.
template <class K, class V, class Build>
Node range(const std::map<K, V>& items, Build&& build) {
  Nodes out;
  for (const auto& [key, value] : items) append_filtered(out, Node(build(key, value)));
  return group(std::move(out));
}

// Appends `added` to a blank-separated class list: empty text changes nothing, otherwise one
// blank goes between the list, when it isn't empty, and the new text.
void append_class(std::string& list, std::string_view added);

template <class C>
requires std::derived_from<C, Component> Node::Node(const C& component)
    : Node(component.copy_node()) {}

}  // namespace pwa
