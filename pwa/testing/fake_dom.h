#pragma once

// An in-memory DOM: elements and texts with ordered attributes and styles, enough to mount pages
// on, query them and write them out as HTML.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pwa/node.h"

struct GumboInternalNode;  // the HTML parser's node

namespace pwa::testing {

struct FakeNode {
  bool is_text = false;
  std::string tag;   // elements
  std::string text;  // texts
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::pair<std::string, std::string>> styles;
  // A control's live state by property name, once the user or a script has set it; until then
  // the control shows what its attributes say, as in a browser.
  std::map<std::string, std::string, std::less<>> properties;
  std::vector<FakeNode*> children;
  FakeNode* parent = nullptr;
  std::multimap<EventKind, std::uint32_t> listeners;

  const std::string* attribute(std::string_view name) const;
  std::string style(std::string_view property) const;
  bool has_class(std::string_view name) const;
  // What a control shows: its property once set, before that the matching attribute (a text
  // area: its text). A boolean property ("checked", "selected") reads "true" or "".
  std::string property(std::string_view name) const;
  std::string value() const { return property("value"); }
  bool checked() const { return !property("checked").empty(); }
  bool selected() const { return !property("selected").empty(); }
  // The texts below this node, joined.
  std::string inner_text() const;
  // The node written as HTML, in the same form as the server writes its trees.
  std::string outer_html() const;
  std::string inner_html() const;
};

// Owns every node made, whether or not it is in a tree.
class FakeDocument {
 public:
  FakeNode* create_element(std::string tag);
  FakeNode* create_text(std::string text);
  // A new copy of `node` and everything below it, as a browser's cloneNode(true) makes it: the
  // attributes, styles and texts, not the listeners nor a control's live state.
  FakeNode* copy(const FakeNode& node);
  // Parses a fragment of HTML as a browser does markup set inside a div; returns its top-level
  // nodes (comments are left out).
  std::vector<FakeNode*> parse(std::string_view html);

  static void append(FakeNode* parent, FakeNode* child);
  static void detach(FakeNode* node);
  static void replace(FakeNode* old_node, FakeNode* replacement);

 private:
  // A node of the parser's tree, with everything below it, as nodes of this document; null for
  // what the DOM here does not keep.
  FakeNode* adopt(const GumboInternalNode* parsed);

  std::vector<std::unique_ptr<FakeNode>> nodes_;
};

// Every element below `root` (itself included) that matches: "tag", ".class", "#id",
// "[name]", "[name=value]", those together ("input.new[type=checkbox]"), and descendants of
// those with blanks between ("form .input"), in document order. A value holds no blank.
std::vector<FakeNode*> query_all(FakeNode* root, std::string_view selector);
FakeNode* query(FakeNode* root, std::string_view selector);

}  // namespace pwa::testing
