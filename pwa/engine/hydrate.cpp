// Hydrating the page the server wrote: the first render mounts over the server's nodes instead
// of making its own, so nothing the visitor already sees is built, fetched or started again.
// The host compares each node and mends a differing text or attribute in place; a node of
// another kind or tag is rebuilt here with everything below it, a missing node is made and an
// extra one removed. Each difference is logged with the path of the node where it starts.

#include <algorithm>
#include <string>

#include "pwa/base/text.h"
#include "pwa/engine/reconciler.h"
#include "pwa/html/writer.h"

namespace pwa::engine {

namespace {

void add_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += '\0';
  out.append(name);
  out += '\0';
  out.append(value);
}

// The node as the server writes it, so as the browser's parser made it.
WrittenNode written_node(const Node& node) {
  WrittenNode out;
  out.kind = node.kind();
  if (node.is(Node::Kind::raw_html)) {
    out.fields = raw_html_root(node.text());
    return out;
  }
  if (!node.is(Node::Kind::element)) {
    out.fields = node.text();
    return out;
  }
  out.fields = node.tag();
  std::string& attributes = out.fields;
  if (const auto& classes = node.classes(); !classes.empty())
    add_attribute(attributes, "class", classes);
  if (!node.styles().empty()) {
    std::string styles;
    for (const auto& style : node.styles()) {
      styles.append(style.property);
      styles += ':';
      styles.append(style.value);
      styles += ';';
    }
    add_attribute(attributes, "style", styles);
  }
  for (const auto& attribute : node.attributes()) {
    if (node.property(attribute.name)) continue;
    add_attribute(attributes, attribute.name, attribute.boolean ? "" : attribute.value);
  }
  // A control's state is written where markup gives it: in the attribute of its name.
  for (const auto& property : node.properties()) {
    if (!is_boolean_property(property.name)) {
      if (node.tag() != "textarea") add_attribute(attributes, property.name, property.value);
    } else if (!property.value.empty()) {
      add_attribute(attributes, property.name, "");
    }
  }
  return out;
}

std::string_view name_of(const Node& node) {
  if (node.is(Node::Kind::element)) return node.tag();
  return node.is(Node::Kind::text) ? "#text" : "#html";
}

// "div[0]/main[1]/": the elements above `level`, each with its place among the server's nodes.
void append_path(std::string& out, const HydrationLevel& level) {
  if (!level.outer) return;
  append_path(out, *level.outer);
  out += level.element->node.tag();
  out += '[';
  out += decimal(level.at);
  out += "]/";
}

}  // namespace

Ref<ComponentMount> Reconciler::hydrate(const Node& page) {
  HydrationLevel root;
  hydration_ = &root;
  hydrating_ = true;
  auto mount = mount_component(page, nullptr, nullptr);
  hydration_ = nullptr;
  hydrating_ = false;
  finish_level(root, nullptr);
  return mount;
}

bool Reconciler::hydrates(const MountedNode* parent) const {
  // A component's slot shows its root in the element around it.
  while (parent && parent->node.is(Node::Kind::component)) parent = parent->parent;
  return parent == hydration_->element;
}

std::unique_ptr<MountedNode> Reconciler::hydrate_node(const Node& node, MountedNode* parent,
                                                      ComponentMount* owner) {
  // Whatever is made here is made afresh, below it too.
  HydrationLevel& level = *std::exchange(hydration_, nullptr);
  std::unique_ptr<MountedNode> mounted;
  std::size_t index = level.next;
  // An empty text is never written, so there is none to take: it is made and put in quietly.
  bool empty_text = node.is(Node::Kind::text) && node.text().empty();
  TakenNode taken;
  if (!empty_text) taken = host_.take_server_node(level.dom, index, written_node(node));
  if (taken.how != TakenNode::How::missing) ++level.next;
  if (taken.how == TakenNode::How::missing) {
    // A server that wrote no page at all is no difference: the page mounts as it would anyway.
    if (!empty_text && (level.outer || index > 0)) {
      report_difference(level, name_of(node), index + level.missing++, "missing; made");
    }
    mounted = mount(node, parent, owner);
    level.made.push_back(mounted->dom);
  } else if (taken.how == TakenNode::How::other) {
    report_difference(level, name_of(node), index, taken.difference + "; rebuilt");
    mounted = mount(node, parent, owner);
    host_.replace(taken.dom, mounted->dom);
    host_.release(taken.dom);
  } else {
    if (taken.how == TakenNode::How::mended) {
      report_difference(level, name_of(node), index, taken.difference + "; written");
    }
    mounted = new_mounted(node, parent, owner, taken.dom);
    if (node.is(Node::Kind::element)) {
      HydrationLevel inner;
      inner.element = mounted.get();
      inner.dom = taken.dom;
      inner.outer = &level;
      inner.at = index;
      mount_element(*mounted, &inner);
    }
  }
  hydration_ = &level;
  return mounted;
}

void Reconciler::finish_level(HydrationLevel& level, MountedNode* element) {
  if (auto extra = host_.drop_server_nodes(level.dom, level.next); !extra.empty()) {
    report_difference(level, extra, level.next, "not shown; removed");
  }
  // The page's root is put in by show_page; below it, each node made goes just before the
  // next one shown.
  if (!element || level.made.empty()) return;
  DomNode before = 0;
  for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) {
    DomNode dom = (*child)->dom;
    if (std::find(level.made.begin(), level.made.end(), dom) != level.made.end()) {
      host_.insert_before(level.dom, dom, before);
    }
    before = dom;
  }
}

void Reconciler::report_difference(const HydrationLevel& level, std::string_view name,
                                   std::size_t index, std::string_view what) {
  // A progress line, not an error: a page may rightly render otherwise in the browser than on
  // the server, and it is mended either way.
  std::string line = "hydration: ";
  append_path(line, level);
  line += name;
  line += '[';
  line += decimal(index);
  line += "]: ";
  line += what;
  line += '\n';
  host_.print(line);
}

}  // namespace pwa::engine
