#include "pwa/testing/fake_dom.h"

#include <algorithm>
#include <cctype>

#include "pwa/html.h"

namespace pwa::testing {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string decode_entities(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> named[] = {
      {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},          {"&quot;", "\""},
      {"&#39;", "'"}, {"&#34;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&apos;", "'"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (auto [entity, character] : named) {
        if (text.substr(i, entity.size()) == entity) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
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
  auto mark = selector.find_first_of(".#");
  if (mark != std::string_view::npos) {
    tag = selector.substr(0, mark);
    rest = selector.substr(mark);
  }
  if (!tag.empty() && node.tag != tag) return false;
  while (!rest.empty()) {
    char kind = rest[0];
    rest.remove_prefix(1);
    auto next = rest.find_first_of(".#");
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
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string FakeNode::style(std::string_view property) const {
  for (const auto& [key, value] : styles) {
    if (key == property) return value;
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

FakeNode* FakeDocument::create_text(std::string text) {
  auto node = std::make_unique<FakeNode>();
  node->is_text = true;
  node->text = std::move(text);
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

std::vector<FakeNode*> FakeDocument::parse(std::string_view html) {
  FakeNode* root = create_element("template");
  FakeNode* current = root;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html.compare(i, 4, "<!--") == 0) {
      auto end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '<' && i + 1 < html.size() && (html[i + 1] == '/' || html[i + 1] == '!')) {
      bool closing = html[i + 1] == '/';
      auto end = html.find('>', i);
      if (end == std::string_view::npos) end = html.size();
      if (closing) {
        auto name = lower(html.substr(i + 2, end - i - 2));
        for (FakeNode* open = current; open != root; open = open->parent) {
          if (open->tag == name) {
            current = open->parent;
            break;
          }
        }
      }
      i = end + 1;
      continue;
    }
    if (html[i] == '<' && i + 1 < html.size() &&
        std::isalpha(static_cast<unsigned char>(html[i + 1]))) {
      std::size_t j = i + 1;
      while (j < html.size() && name_char(html[j])) ++j;
      FakeNode* element = create_element(lower(html.substr(i + 1, j - i - 1)));
      bool self_closing = false;
      while (j < html.size() && html[j] != '>') {
        if (std::isspace(static_cast<unsigned char>(html[j]))) {
          ++j;
          continue;
        }
        if (html[j] == '/') {
          self_closing = true;
          ++j;
          continue;
        }
        std::size_t name_start = j;
        while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) &&
               html[j] != '=' && html[j] != '>' && html[j] != '/') {
          ++j;
        }
        std::string name = lower(html.substr(name_start, j - name_start));
        std::string value;
        if (j < html.size() && html[j] == '=') {
          ++j;
          if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
            char quote = html[j++];
            auto end = html.find(quote, j);
            if (end == std::string_view::npos) end = html.size();
            value = decode_entities(html.substr(j, end - j));
            j = end + 1;
          } else {
            std::size_t value_start = j;
            while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) &&
                   html[j] != '>') {
              ++j;
            }
            value = decode_entities(html.substr(value_start, j - value_start));
          }
        }
        if (name == "style") {
          std::string_view declarations = value;
          while (!declarations.empty()) {
            auto end = declarations.find(';');
            auto declaration = declarations.substr(0, end);
            auto colon = declaration.find(':');
            if (colon != std::string_view::npos) {
              auto trim = [](std::string_view s) {
                while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
                while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                return std::string(s);
              };
              element->styles.emplace_back(trim(declaration.substr(0, colon)),
                                           trim(declaration.substr(colon + 1)));
            }
            if (end == std::string_view::npos) break;
            declarations.remove_prefix(end + 1);
          }
        } else if (!name.empty()) {
          element->attributes.emplace_back(std::move(name), std::move(value));
        }
      }
      i = j + 1;
      append(current, element);
      if (!self_closing && !is_void_element(element->tag)) current = element;
      continue;
    }
    auto end = html.find('<', i + 1);
    if (end == std::string_view::npos) end = html.size();
    append(current, create_text(decode_entities(html.substr(i, end - i))));
    i = end;
  }
  std::vector<FakeNode*> top = root->children;
  for (auto* node : top) node->parent = nullptr;
  root->children.clear();
  return top;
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
