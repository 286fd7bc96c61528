#include "pwa/html/writer.h"

#include <array>
#include <cctype>

#include "pwa/component.h"
#include "pwa/context.h"

namespace pwa {

namespace {

// Which bytes need an entity: 1 in text and attributes, 2 in attributes only.
constexpr std::array<unsigned char, 256> special_bytes = [] {
  std::array<unsigned char, 256> table{};
  table['&'] = table['<'] = table['>'] = 1;
  table['"'] = table['\''] = 2;
  return table;
}();

// Text is copied in runs between the bytes that need an entity: most text has none, and one
// append per run costs far less than one per character.
void append_escaped(std::string& out, std::string_view text, bool attribute) {
  const unsigned char limit = attribute ? 2 : 1;
  auto special = [limit](char c) {
    auto kind = special_bytes[static_cast<unsigned char>(c)];
    return kind != 0 && kind <= limit;
  };
  const char* run = text.data();
  const char* end = run + text.size();
  for (const char* p = run; p != end; ++p) {
    if (!special(*p)) continue;
    out.append(run, p);
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += "&#39;";
    }
    run = p + 1;
  }
  out.append(run, end);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void write_attribute(std::string& out, std::string_view name, std::string_view value,
                     bool name_alone) {
  out += ' ';
  out += name;
  if (name_alone) return;
  out += "=\"";
  append_escaped_attribute(out, value);
  out += '"';
}

void write_element(std::string& out, const Node& node, Context& context) {
  out += '<';
  out += node.tag();
  if (!node.classes().empty()) {
    out += " class=\"";
    append_escaped_attribute(out, node.classes());
    out += '"';
  }
  if (!node.styles().empty()) {
    out += " style=\"";
    for (const auto& style : node.styles()) {
      append_escaped_attribute(out, style.property);
      out += ':';
      append_escaped_attribute(out, style.value);
      out += ';';
    }
    out += '"';
  }
  for (const auto& attribute : node.attributes()) {
    if (node.property(attribute.name)) continue;  // the property's state is the one shown
    write_attribute(out, attribute.name, attribute.value, attribute.boolean);
  }
  // A control's state goes where the page's markup gives a control its first state: the
  // attribute of the same name, and a text area's text.
  const std::string* text_area_value = nullptr;
  for (const auto& property : node.properties()) {
    bool is_boolean = is_boolean_property(property.name);
    if (node.tag() == "textarea" && property.name == "value") {
      text_area_value = &property.value;
    } else if (!is_boolean || !property.value.empty()) {
      write_attribute(out, property.name, property.value, is_boolean);
    }
  }
  out += '>';
  if (is_void_element(node.tag())) return;
  if (text_area_value) append_escaped_text(out, *text_area_value);
  for (const auto& child : node.children()) write_html(out, child, context);
  out += "</";
  out += node.tag();
  out += '>';
}

// The components being written, innermost first, for a failure to find its boundary.
struct WrittenComponent {
  explicit WrittenComponent(Component& written) : component(written), outer(innermost()) {
    innermost() = this;
  }
  ~WrittenComponent() { innermost() = outer; }
  WrittenComponent(const WrittenComponent&) = delete;
  WrittenComponent& operator=(const WrittenComponent&) = delete;

  static WrittenComponent*& innermost() {
    thread_local WrittenComponent* current = nullptr;
    return current;
  }

  Component& component;
  WrittenComponent* outer;
  bool failed = false;
};

}  // namespace

namespace detail {

bool report_failure(std::string_view message) {
  // The failing component's own frame is the innermost: a boundary takes only what fails
  // inside it.
  auto* frame = WrittenComponent::innermost();
  for (frame = frame ? frame->outer : nullptr; frame; frame = frame->outer) {
    if (frame->component.catch_failure(message)) {
      frame->failed = true;
      return true;
    }
  }
  return false;
}

}  // namespace detail

void append_escaped_text(std::string& out, std::string_view text) {
  append_escaped(out, text, false);
}

void append_escaped_attribute(std::string& out, std::string_view value) {
  append_escaped(out, value, true);
}

std::string_view raw_html_root(std::string_view html) {
  while (!html.empty() && is_blank(html.front())) html.remove_prefix(1);
  while (!html.empty() && is_blank(html.back())) html.remove_suffix(1);
  if (html.size() < 2 || html[0] != '<' || !std::isalpha(static_cast<unsigned char>(html[1]))) {
    return {};
  }
  return html;
}

bool is_void_element(std::string_view tag) {
  static constexpr std::array<std::string_view, 13> void_elements = {
      "area",  "base", "br",   "col",    "embed", "hr", "img",
      "input", "link", "meta", "source", "track", "wbr"};
  for (auto element : void_elements) {
    if (element == tag) return true;
  }
  return false;
}

void write_html(std::string& out, const Node& node, Context& context) {
  if (node.empty()) return;
  switch (node.kind()) {
    case Node::Kind::element:
      write_element(out, node, context);
      return;
    case Node::Kind::text:
      append_escaped_text(out, node.text());
      return;
    case Node::Kind::raw_html:
      // The browser keeps only the first element; a server page that showed more would
      // change under the visitor when the app takes it over.
      out += shown_raw_html(node.text());
      return;
    case Node::Kind::group:
      for (const auto& child : node.children()) write_html(out, child, context);
      return;
    case Node::Kind::component: {
      auto& component = *node.component();
      RenderScope scope(&component);
      WrittenComponent written(component);
      component.on_route(context);
      component.on_pre_render(context);
      auto start = out.size();
      write_html(out, component.render(), context);
      // A boundary that took a failure from inside shows its fallback instead: what it wrote
      // is taken back and its render written again.
      if (written.failed) {
        out.resize(start);
        write_html(out, component.render(), context);
      }
      return;
    }
  }
}

}  // namespace pwa
