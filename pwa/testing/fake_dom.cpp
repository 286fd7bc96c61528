#include "pwa/testing/fake_dom.h"

#include <gumbo.h>

#include <algorithm>
#include <functional>

#include "pwa/html/tag_name.h"
#include "pwa/html/writer.h"

namespace pwa::testing {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "color: red; width:1px" as the ordered declarations that set_style would have made.
void read_style(FakeNode& element, std::string_view declarations) {
  while (!declarations.empty()) {
    auto end = declarations.find(';');
    auto declaration = declarations.substr(0, end);
    auto colon = declaration.find(':');
    if (colon != std::string_view::npos) {
      element.styles.emplace_back(trimmed(declaration.substr(0, colon)),
                                  trimmed(declaration.substr(colon + 1)));
    }
    if (end == std::string_view::npos) break;
    declarations.remove_prefix(end + 1);
  }
}

void write_node(std::string& out, const FakeNode& node) {
  if (node.is_text) {
    append_escaped_text(out, node.text);
    return;
  }
  out += '<';
  out += node.tag;
  // The same attribute order as the server's writer: class, style, then the rest as set.
  if (const auto* classes = node.attribute("class")) {
    out += " class=\"";
    append_escaped_attribute(out, *classes);
    out += '"';
  }
  if (!node.styles.empty()) {
    out += " style=\"";
    for (const auto& [property, value] : node.styles) {
      append_escaped_attribute(out, property);
      out += ':';
      append_escaped_attribute(out, value);
      out += ';';
    }
    out += '"';
  }
  for (const auto& [name, value] : node.attributes) {
    if (name == "class") continue;
    out += ' ';
    out += name;
    if (!value.empty()) {
      out += "=\"";
      append_escaped_attribute(out, value);
      out += '"';
    }
  }
  out += '>';
  if (is_void_element(node.tag)) return;
  for (const auto* child : node.children) write_node(out, *child);
  out += "</";
  out += node.tag;
  out += '>';
}

bool matches(const FakeNode& node, std::string_view selector) {
  if (node.is_text) return false;
  std::string_view tag = selector;
  std::string_view rest;
  auto mark = selector.find_first_of(".#[");
  if (mark != std::string_view::npos) {
    tag = selector.substr(0, mark);
    rest = selector.substr(mark);
  }
  if (!tag.empty() && node.tag != tag) return false;
  while (!rest.empty()) {
    char kind = rest[0];
    rest.remove_prefix(1);
    if (kind == '[') {
      // [name] or [name=value], the value bare or in double quotes.
      auto end = rest.find(']');
      auto inside = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      auto equals = inside.find('=');
      const auto* value = node.attribute(inside.substr(0, equals));
      if (!value) return false;
      if (equals == std::string_view::npos) continue;
      auto wanted = inside.substr(equals + 1);
      if (wanted.size() >= 2 && wanted.front() == '"' && wanted.back() == '"') {
        wanted = wanted.substr(1, wanted.size() - 2);
      }
      if (*value != wanted) return false;
      continue;
    }
    auto next = rest.find_first_of(".#[");
    auto name = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    if (kind == '.' && !node.has_class(name)) return false;
    if (kind == '#') {
      const auto* id = node.attribute("id");
      if (!id || *id != name) return false;
    }
  }
  return true;
}

void collect(FakeNode* node, std::string_view selector, std::vector<FakeNode*>& out) {
  if (matches(*node, selector)) out.push_back(node);
  for (auto* child : node->children) collect(child, selector, out);
}

}  // namespace

const std::string* FakeNode::attribute(std::string_view name) const {
  for (const auto& [key, found] : attributes) {
    if (key == name) return &found;
  }
  return nullptr;
}

std::string FakeNode::property(std::string_view name) const {
  if (auto set = properties.find(name); set != properties.end()) return set->second;
  if (is_boolean_property(name)) return attribute(name) ? "true" : "";
  if (tag == "textarea" && name == "value") return inner_text();
  const auto* given = attribute(name);
  return given ? *given : std::string();
}

std::string FakeNode::style(std::string_view property) const {
  for (const auto& [key, found] : styles) {
    if (key == property) return found;
  }
  return {};
}

bool FakeNode::has_class(std::string_view name) const {
  const auto* classes = attribute("class");
  if (!classes) return false;
  std::string_view list = *classes;
  while (!list.empty()) {
    auto end = list.find(' ');
    if (list.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

std::string FakeNode::inner_text() const {
  if (is_text) return text;
  std::string out;
  for (const auto* child : children) out += child->inner_text();
  return out;
}

std::string FakeNode::outer_html() const {
  std::string out;
  write_node(out, *this);
  return out;
}

std::string FakeNode::inner_html() const {
  std::string out;
  for (const auto* child : children) write_node(out, *child);
  return out;
}

FakeNode* FakeDocument::create_element(std::string tag) {
  auto node = std::make_unique<FakeNode>();
  node->tag = std::move(tag);
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

FakeNode* FakeDocument::copy(const FakeNode& node) {
  FakeNode* made = node.is_text ? create_text(node.text) : create_element(node.tag);
  made->attributes = node.attributes;
  made->styles = node.styles;
  for (const FakeNode* child : node.children) append(made, copy(*child));
  return made;
}

FakeNode* FakeDocument::create_text(std::string text) {
  auto node = std::make_unique<FakeNode>();
  node->is_text = true;
  node->text = std::move(text);
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

std::vector<FakeNode*> FakeDocument::parse(std::string_view html) {
  // Parsed as a browser parses markup set inside a div, so that stray end tags, misnested
  // elements and entities come out as they would on a page.
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  std::unique_ptr<GumboOutput, std::function<void(GumboOutput*)>> output(
      gumbo_parse_with_options(&options, html.data(), html.size()),
      [&options](GumboOutput* parsed) { gumbo_destroy_output(&options, parsed); });
  std::vector<FakeNode*> top;
  if (!output || output->root->type != GUMBO_NODE_ELEMENT) return top;
  const GumboVector& children = output->root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    if (auto* node = adopt(static_cast<const GumboNode*>(children.data[i]))) top.push_back(node);
  }
  return top;
}

FakeNode* FakeDocument::adopt(const GumboNode* parsed) {
  switch (parsed->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      return create_text(parsed->v.text.text);
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      break;
    default:
      return nullptr;  // comments, and the document node that a fragment never holds
  }
  const GumboElement& source = parsed->v.element;
  FakeNode* element = create_element(gumbo_tag_name(source));
  for (unsigned i = 0; i < source.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(source.attributes.data[i]);
    std::string_view name = attribute->name;
    if (name == "style") {
      read_style(*element, attribute->value);
    } else {
      element->attributes.emplace_back(name, attribute->value);
    }
  }
  for (unsigned i = 0; i < source.children.length; ++i) {
    if (auto* child = adopt(static_cast<const GumboNode*>(source.children.data[i]))) {
      append(element, child);
    }
  }
  return element;
}

void FakeDocument::append(FakeNode* parent, FakeNode* child) {
  detach(child);
  child->parent = parent;
  parent->children.push_back(child);
}

void FakeDocument::detach(FakeNode* node) {
  if (!node->parent) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), node));
  node->parent = nullptr;
}

void FakeDocument::replace(FakeNode* old_node, FakeNode* replacement) {
  FakeNode* parent = old_node->parent;
  if (!parent) return;
  detach(replacement);
  auto& siblings = parent->children;
  *std::find(siblings.begin(), siblings.end(), old_node) = replacement;
  replacement->parent = parent;
  old_node->parent = nullptr;
}

std::vector<FakeNode*> query_all(FakeNode* root, std::string_view selector) {
  std::vector<FakeNode*> found;
  if (!root) return found;
  // Each blank-separated part matches below what the part before it matched.
  std::vector<FakeNode*> scope = {root};
  bool first = true;
  while (!selector.empty()) {
    auto end = selector.find(' ');
    auto part = selector.substr(0, end);
    selector = end == std::string_view::npos ? std::string_view() : selector.substr(end + 1);
    if (part.empty()) continue;
    found.clear();
    for (auto* node : scope) {
      if (first) {
        collect(node, part, found);
      } else {
        for (auto* child : node->children) collect(child, part, found);
      }
    }
    std::vector<FakeNode*> unique;
    for (auto* node : found) {
      if (std::find(unique.begin(), unique.end(), node) == unique.end()) unique.push_back(node);
    }
    found = scope = unique;
    first = false;
  }
  return found;
}

FakeNode* query(FakeNode* root, std::string_view selector) {
  auto all = query_all(root, selector);
  return all.empty() ? nullptr : all.front();
}

}  // namespace pwa::testing
