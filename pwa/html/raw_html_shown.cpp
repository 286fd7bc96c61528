// What a raw HTML node shows, worked out on the server the way the browser works it out: an
// HTML5 parser reads the text as a template's content would be read, and the first element it
// makes is written back as the browser serialises it. The parser follows the HTML standard of
// its day, so two things long since changed there read otherwise than in today's browsers: the
// obsolete <isindex> and a form nested inside a form.

#include <gumbo.h>

#include <array>
#include <memory>

#include "pwa/html/tag_name.h"
#include "pwa/html/writer.h"

namespace pwa {

namespace {

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (auto candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

// Elements the serialiser writes without children or an end tag (a wider list than the
// builders' void elements: it includes obsolete ones the parser still knows).
bool serialised_void(std::string_view name) {
  return one_of(name,
                {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                 "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Text inside these is written as it is, unescaped.
bool raw_text_parent(std::string_view name) {
  return one_of(name, {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

// The serialiser's escaping: "&", no-break spaces and, in attribute values, quotes and angle
// brackets; in text, angle brackets.
void append_serialised(std::string& out, std::string_view text, bool attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += "&nbsp;";
      ++i;
    } else if (c == '"' && attribute) {
      out += "&quot;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
}

void append_node(std::string& out, const GumboNode& node, std::string_view parent);

void append_element(std::string& out, const GumboElement& element) {
  auto name = gumbo_tag_name(element);
  out += '<';
  out += name;
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
    out += ' ';
    switch (attribute.attr_namespace) {
      case GUMBO_ATTR_NAMESPACE_XLINK:
        out += "xlink:";
        break;
      case GUMBO_ATTR_NAMESPACE_XML:
        out += "xml:";
        break;
      case GUMBO_ATTR_NAMESPACE_XMLNS:
        if (std::string_view(attribute.name) != "xmlns") out += "xmlns:";
        break;
      default:
        break;
    }
    out += attribute.name;
    out += "=\"";
    append_serialised(out, attribute.value, true);
    out += '"';
  }
  out += '>';
  if (element.tag_namespace == GUMBO_NAMESPACE_HTML && serialised_void(name)) return;
  for (unsigned i = 0; i < element.children.length; ++i) {
    append_node(out, *static_cast<const GumboNode*>(element.children.data[i]), name);
  }
  out += "</";
  out += name;
  out += '>';
}

void append_node(std::string& out, const GumboNode& node, std::string_view parent) {
  switch (node.type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      append_element(out, node.v.element);
      return;
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      if (raw_text_parent(parent)) {
        out += node.v.text.text;
      } else {
        append_serialised(out, node.v.text.text, false);
      }
      return;
    case GUMBO_NODE_COMMENT:
      out += "<!--";
      out += node.v.text.text;
      out += "-->";
      return;
    case GUMBO_NODE_DOCUMENT:
      return;
  }
}

}  // namespace

std::string shown_raw_html(std::string_view html) {
  auto root = raw_html_root(html);
  if (root.empty()) return "<div></div>";
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_TEMPLATE;
  std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> parsed(
      gumbo_parse_with_options(&options, root.data(), root.size()),
      [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); });
  const GumboVector& top = parsed->root->v.element.children;
  for (unsigned i = 0; i < top.length; ++i) {
    const auto& node = *static_cast<const GumboNode*>(top.data[i]);
    if (node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE) {
      std::string out;
      append_element(out, node.v.element);
      return out;
    }
  }
  return "<div></div>";
}

}  // namespace pwa
