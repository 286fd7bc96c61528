#include "pwa/node.h"

#include <algorithm>
#include <new>

#include "pwa/component.h"

namespace pwa {

namespace detail {

struct NodeAccess {
  static Node fresh(Node::Kind kind) { return Node::fresh(kind); }
  static NodeData& data(const Node& node) { return node.data(); }
  static bool holds_alone(const Node& node) { return node.holds_alone(); }
};

}  // namespace detail

namespace {

// Where a component starts in the block of its node: after the data, aligned for any type.
constexpr std::size_t component_offset =
    (sizeof(detail::NodeData) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

}  // namespace

std::string_view event_name(EventKind kind) {
  switch (kind) {
    case EventKind::click:
      return "click";
    case EventKind::change:
      return "change";
    case EventKind::submit:
      return "submit";
    case EventKind::mouse_over:
      return "mouseover";
    case EventKind::mouse_move:
      return "mousemove";
    case EventKind::mouse_out:
      return "mouseout";
    case EventKind::input:
      return "input";
    case EventKind::key_down:
      return "keydown";
    case EventKind::key_up:
      return "keyup";
    case EventKind::focus:
      return "focus";
    case EventKind::blur:
      return "blur";
  }
  return "";
}

bool is_boolean_property(std::string_view name) {
  return name == "checked" || name == "selected";
}

Node Node::fresh(Kind kind) {
  auto* data = new detail::NodeData();
  data->kind = kind;
  return Node(data);
}

Node::Node(std::unique_ptr<Component> component) : Node(fresh(Kind::component)) {
  data_->component = component.release();
  data_->holding = detail::NodeData::Holding::apart;
}

Node Node::holding(const Component& component, std::size_t size, detail::CopyComponent copy) {
  void* block = ::operator new(component_offset + size);
  auto* data = new (block) detail::NodeData();
  data->kind = Kind::component;
  // Frees the block if the copy fails, before the node owns it.
  struct Unowned {
    detail::NodeData* data;
    ~Unowned() {
      if (!data) return;
      data->~NodeData();
      ::operator delete(data);
    }
  } unowned{data};
  data->component = copy(component, static_cast<char*>(block) + component_offset);
  data->holding = detail::NodeData::Holding::inside;
  unowned.data = nullptr;
  return Node(data);
}

void Node::release() noexcept {
  if (!data_ || data_->refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  switch (data_->holding) {
    case detail::NodeData::Holding::inside:
      data_->component->~Component();
      data_->~NodeData();
      ::operator delete(data_);
      break;
    case detail::NodeData::Holding::apart:
      delete data_->component;
      delete data_;
      break;
    case detail::NodeData::Holding::none:
      delete data_;
      break;
  }
}

Node Node::with_key(std::string key) const& {
  if (!data_ || data_->key == key) return *this;
  // A component is copied with its node: a tree holds its own copy.
  Node keyed =
      data_->component ? data_->component->copy_node() : Node(new detail::NodeData(*data_));
  keyed.data_->key = std::move(key);
  return keyed;
}

Node Node::with_key(std::string key) && {
  // Nodes are values: only data that nobody else holds is keyed in place.
  if (data_ && data_->refs_.load(std::memory_order_acquire) == 1) {
    data_->key = std::move(key);
    return std::move(*this);
  }
  return static_cast<const Node&>(*this).with_key(std::move(key));
}

const std::string* Node::attribute(std::string_view name) const {
  for (const auto& attribute : data_->attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

const std::string* Node::property(std::string_view name) const {
  for (const auto& property : data_->properties) {
    if (property.name == name) return &property.value;
  }
  return nullptr;
}

bool operator==(const Node& a, const Node& b) {
  if (a.data_ == b.data_) return true;
  if (!a.data_ || !b.data_) return false;
  const auto& x = *a.data_;
  const auto& y = *b.data_;
  if (x.kind != y.kind || x.key != y.key) return false;
  switch (x.kind) {
    case Node::Kind::text:
    case Node::Kind::raw_html:
      return x.text == y.text;
    case Node::Kind::component:
      return x.component->type() == y.component->type() &&
             x.component->same_configuration(*y.component);
    case Node::Kind::group:
      return x.children == y.children;
    case Node::Kind::element:
      return x.tag == y.tag && x.classes == y.classes && x.styles == y.styles &&
             x.attributes == y.attributes && x.properties == y.properties &&
             std::equal(x.listeners.begin(), x.listeners.end(), y.listeners.begin(),
                        y.listeners.end(),
                        [](const Listener& l, const Listener& r) { return l.kind == r.kind; }) &&
             x.children == y.children;
  }
  return false;
}

void append_filtered(Nodes& out, const Node& node) {
  if (node.empty()) return;
  if (node.kind() == Node::Kind::group) {
    // A list's items, most often, into a list of their own.
    if (out.empty()) out.reserve(node.children().size());
    for (const auto& child : node.children()) append_filtered(out, child);
    return;
  }
  out.push_back(node);
}

void append_filtered(Nodes& out, Node&& node) {
  if (node.empty()) return;
  if (node.kind() != Node::Kind::group) {
    out.push_back(std::move(node));
    return;
  }
  auto& data = detail::NodeAccess::data(node);
  // A group nobody else holds (a range just built) gives its list up: a thousand items go in
  // without a copy of each.
  if (!detail::NodeAccess::holds_alone(node)) {
    append_filtered(out, std::as_const(node));
    return;
  }
  if (out.empty()) {
    out = std::move(data.children);
    return;
  }
  out.reserve(out.size() + data.children.size());
  for (auto& child : data.children) out.push_back(std::move(child));
}

Nodes filtered(const Nodes& nodes) {
  Nodes out;
  out.reserve(nodes.size());
  for (const auto& node : nodes) append_filtered(out, node);
  return out;
}

Element::Element(std::string tag) : node_(detail::NodeAccess::fresh(Node::Kind::element)) {
  data().tag = std::move(tag);
}

Element& Element::cls(std::string_view classes) {
  std::size_t start = 0;
  while (start < classes.size()) {
    auto end = classes.find(' ', start);
    if (end == std::string_view::npos) end = classes.size();
    if (end > start) append_class(data().classes, classes.substr(start, end - start));
    start = end + 1;
  }
  return *this;
}

Element& Element::style(const char* property, std::string value) {
  for (auto& style : data().styles) {
    if (style.property == property) {
      style.value = std::move(value);
      return *this;
    }
  }
  data().styles.push_back({property, std::move(value)});
  return *this;
}

Element& Element::attr(const char* name, std::string value) {
  for (auto& attribute : data().attributes) {
    if (attribute.name == name) {
      attribute.value = std::move(value);
      attribute.boolean = false;
      return *this;
    }
  }
  data().attributes.push_back({name, std::move(value), false});
  return *this;
}

Element& Element::style(const char* property, const char* value) {
  return style(property, std::string(value));
}

Element& Element::attr(const char* name, const char* value) {
  return attr(name, std::string(value));
}

Element& Element::property(const char* name, std::string value) {
  for (auto& property : data().properties) {
    if (property.name == name) {
      property.value = std::move(value);
      return *this;
    }
  }
  data().properties.push_back({name, std::move(value)});
  data().sets_properties = true;
  return *this;
}

Element& Element::flag(const char* name, bool on) {
  auto& attributes = data().attributes;
  auto found = std::find_if(attributes.begin(), attributes.end(),
                            [&](const Attribute& attribute) { return attribute.name == name; });
  if (on && found == attributes.end()) attributes.push_back({name, "", true});
  if (!on && found != attributes.end()) attributes.erase(found);
  return *this;
}

namespace detail {

const Component*& rendering_component() {
  thread_local const Component* component = nullptr;
  return component;
}

}  // namespace detail

Element& Element::on(EventKind kind, EventHandler handler) {
  data().listeners.push_back({kind, std::move(handler), detail::rendering_component()});
  return *this;
}

Element& Element::text(std::string text) {
  data().children.push_back(pwa::text(std::move(text)));
  return *this;
}

Element& Element::text(const char* text) {
  return this->text(std::string(text));
}

Element& Element::key(std::string key) {
  data().key = std::move(key);
  return *this;
}

void Element::reserve_children(std::size_t more) {
  data().children.reserve(data().children.size() + more);
}

void Element::add_child(const Nodes& children) {
  for (const auto& child : children) add_child(child);
}

void Element::add_child(const Node& child) {
  add_child(Node(child));
}

void Element::add_child(Node&& child) {
  auto& children = data().children;
  std::size_t first = children.size();
  append_filtered(children, std::move(child));
  auto& data = this->data();
  for (std::size_t i = first; i < children.size() && !(data.keyed_children && data.sets_properties);
       ++i) {
    data.keyed_children = data.keyed_children || !children[i].key().empty();
    data.sets_properties = data.sets_properties || children[i].sets_properties();
  }
}

Element elem(const char* tag) {
  return Element(tag);
}
Element a() {
  return Element("a");
}
Element aside() {
  return Element("aside");
}
Element audio() {
  return Element("audio");
}
Element button() {
  return Element("button");
}
Element div() {
  return Element("div");
}
Element form() {
  return Element("form");
}
Element h1() {
  return Element("h1");
}
Element h2() {
  return Element("h2");
}
Element img() {
  return Element("img");
}
Element input() {
  return Element("input");
}
Element label() {
  return Element("label");
}
Element li() {
  return Element("li");
}
Element option() {
  return Element("option");
}
Element p() {
  return Element("p");
}
Element select() {
  return Element("select");
}
Element span() {
  return Element("span");
}
Element textarea() {
  return Element("textarea");
}
Element ul() {
  return Element("ul");
}

namespace {

Node leaf(Node::Kind kind, std::string text) {
  Node node = detail::NodeAccess::fresh(kind);
  detail::NodeAccess::data(node).text = std::move(text);
  return node;
}

}  // namespace

Node text(std::string text) {
  return leaf(Node::Kind::text, std::move(text));
}

Node raw(std::string html) {
  return leaf(Node::Kind::raw_html, std::move(html));
}

Node when(bool condition, const Node& node) {
  return condition ? node : Node();
}

Node group(Nodes nodes) {
  Node node = detail::NodeAccess::fresh(Node::Kind::group);
  detail::NodeAccess::data(node).children = std::move(nodes);
  return node;
}

void append_class(std::string& list, std::string_view added) {
  if (added.empty()) return;
  if (!list.empty()) list += ' ';
  list += added;
}

}  // namespace pwa
