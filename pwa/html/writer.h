#pragma once

// Writing element trees as HTML, with every text and attribute value escaped for its place.

#include <string>
#include <string_view>

#include "pwa/node.h"

namespace pwa {

class Context;

// Appends the HTML of `node`. Each component in the tree gets its route and pre-render hooks
// run with `context` and is then rendered, parents before children, in document order.
void write_html(std::string& out, const Node& node, Context& context);

namespace detail {

// Hands a failure that a component being written reports (Context::fail) to the innermost
// error boundary around it; false when none encloses it.
bool report_failure(std::string_view message);

}  // namespace detail

void append_escaped_text(std::string& out, std::string_view text);
void append_escaped_attribute(std::string& out, std::string_view value);

// The markup that a raw HTML node stands for: its text without surrounding white space when it
// opens with an element's tag, and empty otherwise (such a node shows as an empty div).
std::string_view raw_html_root(std::string_view html);

// The HTML of what a raw HTML node shows: the first element that its root's markup parses to,
// written back as the browser writes it (attributes quoted, end tags added, text past that
// element dropped), or "<div></div>" when the text doesn't open with a tag.
std::string shown_raw_html(std::string_view html);

// Elements that never have children or a closing tag.
bool is_void_element(std::string_view tag);

}  // namespace pwa
