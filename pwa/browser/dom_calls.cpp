// The DOM side of the browser host: writes are recorded into the edit buffer and the page
// applies them in one go when the engine ends a pass, or at the latest when control goes back to
// the page. Node handles are given out here, so that a node can be used in the same buffer that
// creates it.

#include <emscripten.h>

#include <cstddef>
#include <utility>

#include "pwa/browser/bridge.h"
#include "pwa/browser/browser_host.h"

namespace pwa::browser {

using engine::DomEdit;
using engine::DomNode;
using engine::ListenerId;

namespace {

// Reads the buffer laid out in edit_buffer.h. Both the words and the texts are copied first: a
// DOM write may fire an event whose handler, back in wasm, grows the memory or records more.
// Calls that throw on names the browser refuses log the error and carry on, so one bad attribute
// of a component doesn't stop the whole update.
// EM_JS's own macro with the body as text, so that the edits' names come first in it: one
// constant each, which the script's minifier puts back as numbers.
#define PWA_DOM_EDIT_CONSTANT(name, number) "const op_" #name " = " #number ";"
#define PWA_JS_TEXT(...) #__VA_ARGS__
// clang-format off
_EM_JS(void, js_apply_edits, js_apply_edits,
       (const std::uint32_t* words, std::size_t count, const char* texts, std::size_t texts_length),
       "{" PWA_DOM_EDITS(PWA_DOM_EDIT_CONSTANT) PWA_JS_TEXT(
  const bridge = Module.pwaBridge;
  const nodes = bridge.nodes;
  const names = bridge.names;
  const ops = HEAPU32.slice(words >> 2, (words >> 2) + count);
  const bytes = HEAPU8.slice(texts, texts + texts_length);
  // One decoding for every ASCII text of the pass: each byte is then one character.
  const ascii = bridge.latin1.decode(bytes);
  let at = 0;
  const text = () => {
    const start = ops[at++];
    const length = ops[at++];
    if (length & 0x80000000) return ascii.substring(start, start + (length & 0x7fffffff));
    return bridge.utf8.decode(bytes.subarray(start, start + length));
  };
  while (at < count) {
    const op = ops[at++];
    try {
      switch (op) {
        case op_define_name: { const index = ops[at++]; names[index] = text(); break; }
        case op_create_element: {
          const node = ops[at++];
          const tag = names[ops[at++]];
          try {
            nodes[node] = document.createElement(tag);
          } catch (err) {
            nodes[node] = document.createElement("div");
            throw err;
          }
          break;
        }
        case op_create_text: { const node = ops[at++]; nodes[node] = document.createTextNode(text()); break; }
        case op_create_raw_html: {
          const node = ops[at++];
          const parsed = document.createElement("template");
          parsed.innerHTML = text();
          nodes[node] = parsed.content.firstElementChild || document.createElement("div");
          break;
        }
        case op_keep_shape: nodes[ops[at + 1]] = nodes[ops[at]].cloneNode(true); at += 2; break;
        case op_clone_shape: {
          // The copy's elements and texts take their handles in document order.
          const copy = nodes[ops[at++]].cloneNode(true);
          const walker = document.createTreeWalker(copy, 5);
          for (let node = copy; node; node = walker.nextNode()) nodes[ops[at++]] = node;
          break;
        }
        case op_set_text: { const node = nodes[ops[at++]]; node.textContent = text(); break; }
        case op_set_attribute: {
          const node = nodes[ops[at++]];
          const name = names[ops[at++]];
          node.setAttribute(name, text());
          break;
        }
        case op_remove_attribute: {
          const node = nodes[ops[at++]];
          const name = names[ops[at++]];
          node.removeAttribute(name);
          break;
        }
        case op_set_style: {
          const node = nodes[ops[at++]];
          const property = names[ops[at++]];
          node.style.setProperty(property, text());
          break;
        }
        case op_remove_style: {
          const node = nodes[ops[at++]];
          const property = names[ops[at++]];
          node.style.removeProperty(property);
          break;
        }
        case op_add_listener: {
          const node = nodes[ops[at++]];
          const type = names[ops[at++]];
          bridge.listen(node, type, ops[at++]);
          break;
        }
        case op_remove_listener: {
          const node = nodes[ops[at++]];
          const type = names[ops[at++]];
          bridge.unlisten(node, type, ops[at++]);
          break;
        }
        case op_append_child: {
          const parent = nodes[ops[at++]];
          const child = nodes[ops[at++]];
          parent.appendChild(child);
          break;
        }
        case op_insert_before: {
          const parent = nodes[ops[at++]];
          const node = nodes[ops[at++]];
          const before = ops[at++];
          parent.insertBefore(node, before ? nodes[before] : null);
          break;
        }
        case op_replace: {
          const old = nodes[ops[at++]];
          const replacement = nodes[ops[at++]];
          old.replaceWith(replacement);
          break;
        }
        case op_remove:
        case op_release: {
          // A run of removals and releases, as taking many children off goes. When it takes
          // off every child of a parent, emptying the parent in one write is much cheaper.
          const removed = [];
          const released = [];
          for (at--; at < count && (ops[at] === op_remove || ops[at] === op_release); at += 2) {
            (ops[at] === op_remove ? removed : released).push(ops[at + 1]);
          }
          const first = removed.length ? nodes[removed[0]] : undefined;
          const parent = first && first.parentNode;
          if (parent && removed.length > 1 && parent.childNodes.length === removed.length &&
              removed.every((node) => nodes[node].parentNode === parent)) {
            parent.textContent = "";
          } else {
            for (const node of removed) {
              try {
                nodes[node].remove();
              } catch (err) {
                console.error(String(err));
              }
            }
          }
          for (const node of released) nodes[node] = undefined;
          break;
        }
        case op_show_page: {
          // The live page takes the place of the one shown so far in one operation: no frame
          // shows an empty page between the two.
          const root = nodes[ops[at++]];
          let shown = document.getElementById("app-pre-render");
          if (!shown) {
            shown = document.createElement("div");
            shown.id = "app-pre-render";
            document.body.appendChild(shown);
          }
          // A root hydrated from the server is there already: moving it would start its
          // images and animations again.
          if (shown.firstChild !== root || shown.childNodes.length !== 1) shown.replaceChildren(root);
          const loader = document.getElementById("app-wasm-loader");
          if (loader) loader.style.display = "none";
          break;
        }
        case op_set_title: document.title = text(); break;
        case op_set_background: {
          // The layer behind the page: one element, first in the body, made the first time.
          const classes = text();
          const html = text();
          let layer = document.getElementById("app-background");
          if (!layer) {
            layer = document.createElement("div");
            layer.id = "app-background";
            document.body.insertBefore(layer, document.body.firstChild);
          }
          layer.className = classes;
          layer.innerHTML = html;
          break;
        }
        case op_set_property: {
          // Compared with what the control holds now, so a render that sets what the user
          // typed leaves the caret alone.
          const node = nodes[ops[at++]];
          const name = names[ops[at++]];
          const given = text();
          const value = typeof node[name] === "boolean" ? given !== "" : given;
          if (node[name] !== value) node[name] = value;
          break;
        }
        case op_set_head: {
          // The shell's values are what the server wrote, unless it wrote the page's own.
          const meta = (name) => {
            return document.querySelector('meta[name="' + name + '"]') || {};
          };
          const description = meta("description");
          const shell = bridge.shell = bridge.shell ||
              [meta("pwa-shell-title").content || document.title,
               meta("pwa-shell-description").content || description.content];
          document.title = text() || shell[0];
          description.content = text() || shell[1];
          break;
        }
        default:
          // A buffer that makes no sense any more is dropped rather than misread.
          console.error("unknown DOM edit " + op);
          return;
      }
    } catch (err) {
      // Every operand is read before the call that may throw, so the next edit is found.
      console.error(String(err));
    }
  }
) "}");
// The server's node at `index` in `parent` (0: the page's container) takes the handle `node`
// and is compared with what the engine shows there (see Host::take_server_node). Gives 0 when
// it is the same, 1 mended, 2 other and 3 missing; what differed waits in the bridge. One text
// in and a number out: this runs for every node of the page before it goes live.
EM_JS(int, js_take_server_node,
      (std::uint32_t parent, std::uint32_t index, std::uint32_t node, int kind, const char* fields,
       std::size_t fields_length), {
  const bridge = Module.pwaBridge;
  const container = parent ? bridge.nodes[parent] : document.getElementById("app-pre-render");
  const written = container && container.childNodes[index];
  if (!written) return 3;
  bridge.nodes[node] = written;
  const shown = bridge.text(fields, fields_length);
  const differs = (what) => {
    bridge.difference = what;
    return what.startsWith("tag") || what === "raw HTML" ? 2 : 1;
  };
  if (kind === 1) {
    if (written.nodeType !== 3) return differs("tag " + written.nodeName.toLowerCase());
    if (written.data === shown) return 0;
    written.data = shown;
    return differs("text");
  }
  if (kind === 2) {
    const parsed = document.createElement("template");
    parsed.innerHTML = shown;
    const expected = parsed.content.firstElementChild || document.createElement("div");
    return expected.isEqualNode(written) ? 0 : differs("raw HTML");
  }
  const list = shown.split(String.fromCharCode(0));
  if (written.localName !== list[0]) return differs("tag " + written.nodeName.toLowerCase());
  let first = "";
  for (let i = 1; i < list.length; i += 2) {
    if (written.getAttribute(list[i]) === list[i + 1]) continue;
    first = first || list[i];
    written.setAttribute(list[i], list[i + 1]);
  }
  // Every attribute shown is there now: any more are the server's own.
  if (written.attributes.length !== (list.length - 1) / 2) {
    for (const attribute of Array.from(written.attributes)) {
      const at = list.indexOf(attribute.name);
      if (at > 0 && at % 2 === 1) continue;
      first = first || attribute.name;
      written.removeAttribute(attribute.name);
    }
  }
  return first ? differs("attribute " + first) : 0;
});

EM_JS(std::uint32_t*, js_server_difference, (), { return Module.pwaBridge.put(Module.pwaBridge.difference); });

EM_JS(std::uint32_t*, js_drop_server_nodes, (std::uint32_t parent, std::uint32_t index), {
  const bridge = Module.pwaBridge;
  const container = parent ? bridge.nodes[parent] : document.getElementById("app-pre-render");
  const extra = container && container.childNodes[index];
  if (!extra) return 0;
  const name = extra.nodeType === 3 ? "#text" : extra.nodeName.toLowerCase();
  while (container.childNodes.length > index) container.lastChild.remove();
  return bridge.put(name);
});
// clang-format on
#undef PWA_DOM_EDIT_CONSTANT

}  // namespace

engine::TakenNode BrowserHost::take_server_node(DomNode parent, std::size_t index,
                                                const engine::WrittenNode& shown) {
  engine::TakenNode taken;
  DomNode node = new_node();
  int kind = shown.kind == Node::Kind::text ? 1 : shown.kind == Node::Kind::raw_html ? 2 : 0;
  int how =
      js_take_server_node(parent, index, node, kind, shown.fields.data(), shown.fields.size());
  taken.how = static_cast<engine::TakenNode::How>(how);
  if (taken.how == engine::TakenNode::How::missing) {
    free_nodes_.push_back(node);
    return taken;
  }
  taken.dom = node;
  if (how != 0) taken.difference = take_string(js_server_difference());
  return taken;
}

std::string BrowserHost::drop_server_nodes(DomNode parent, std::size_t index) {
  return take_string(js_drop_server_nodes(parent, index));
}

DomNode BrowserHost::new_node() {
  if (!free_nodes_.empty()) {
    DomNode node = free_nodes_.back();
    free_nodes_.pop_back();
    return node;
  }
  return next_node_++;
}

void BrowserHost::end_of_pass() {
  apply_edits();
}

void BrowserHost::apply_edits() {
  // A write that fires an event runs its handler inside the call below; what that handler
  // writes waits in the emptied buffer and is applied right after, in order.
  if (in_apply_) return;
  in_apply_ = true;
  while (!edits_.empty()) {
    edits_.take(applying_);
    js_apply_edits(applying_.words.data(), applying_.words.size(), applying_.texts.data(),
                   applying_.texts.size());
  }
  in_apply_ = false;
}

DomNode BrowserHost::create_element(std::string_view tag) {
  DomNode node = new_node();
  std::uint32_t name_index = edits_.name(tag);
  edits_.op(DomEdit::create_element);
  edits_.word(node);
  edits_.word(name_index);
  return node;
}

DomNode BrowserHost::create_text(std::string_view text) {
  DomNode node = new_node();
  edits_.op(DomEdit::create_text);
  edits_.word(node);
  edits_.text(text);
  return node;
}

DomNode BrowserHost::create_raw_html(std::string_view html) {
  DomNode node = new_node();
  edits_.op(DomEdit::create_raw_html);
  edits_.word(node);
  edits_.text(html);
  return node;
}

void BrowserHost::set_text(DomNode node, std::string_view text) {
  edits_.op(DomEdit::set_text);
  edits_.word(node);
  edits_.text(text);
}

void BrowserHost::set_attribute(DomNode node, std::string_view name, std::string_view value) {
  std::uint32_t name_index = edits_.name(name);
  edits_.op(DomEdit::set_attribute);
  edits_.word(node);
  edits_.word(name_index);
  edits_.text(value);
}

void BrowserHost::set_property(DomNode node, std::string_view name, std::string_view value) {
  std::uint32_t name_index = edits_.name(name);
  edits_.op(DomEdit::set_property);
  edits_.word(node);
  edits_.word(name_index);
  edits_.text(value);
}

void BrowserHost::remove_attribute(DomNode node, std::string_view name) {
  std::uint32_t name_index = edits_.name(name);
  edits_.op(DomEdit::remove_attribute);
  edits_.word(node);
  edits_.word(name_index);
}

void BrowserHost::set_style(DomNode node, std::string_view property, std::string_view value) {
  std::uint32_t name_index = edits_.name(property);
  edits_.op(DomEdit::set_style);
  edits_.word(node);
  edits_.word(name_index);
  edits_.text(value);
}

void BrowserHost::remove_style(DomNode node, std::string_view property) {
  std::uint32_t name_index = edits_.name(property);
  edits_.op(DomEdit::remove_style);
  edits_.word(node);
  edits_.word(name_index);
}

void BrowserHost::add_listener(DomNode node, EventKind kind, ListenerId listener) {
  std::uint32_t name_index = edits_.name(event_name(kind));
  edits_.op(DomEdit::add_listener);
  edits_.word(node);
  edits_.word(name_index);
  edits_.word(listener);
}

void BrowserHost::remove_listener(DomNode node, EventKind kind, ListenerId listener) {
  std::uint32_t name_index = edits_.name(event_name(kind));
  edits_.op(DomEdit::remove_listener);
  edits_.word(node);
  edits_.word(name_index);
  edits_.word(listener);
}

void BrowserHost::append_child(DomNode parent, DomNode child) {
  edits_.op(DomEdit::append_child);
  edits_.word(parent);
  edits_.word(child);
}

void BrowserHost::insert_before(DomNode parent, DomNode node, DomNode before) {
  edits_.op(DomEdit::insert_before);
  edits_.word(parent);
  edits_.word(node);
  edits_.word(before);
}

void BrowserHost::replace(DomNode old_node, DomNode replacement) {
  edits_.op(DomEdit::replace);
  edits_.word(old_node);
  edits_.word(replacement);
}

void BrowserHost::remove(DomNode node) {
  edits_.op(DomEdit::remove);
  edits_.word(node);
}

void BrowserHost::release(DomNode node) {
  edits_.op(DomEdit::release);
  edits_.word(node);
  // Given out again only after this release: the page applies the buffer in order.
  free_nodes_.push_back(node);
}

DomNode BrowserHost::keep_shape(DomNode root) {
  DomNode kept = new_node();
  edits_.op(DomEdit::keep_shape);
  edits_.word(root);
  edits_.word(kept);
  return kept;
}

void BrowserHost::clone_shape(DomNode kept) {
  edits_.op(DomEdit::clone_shape);
  edits_.word(kept);
}

DomNode BrowserHost::copied_node() {
  DomNode node = new_node();
  edits_.word(node);
  return node;
}

void BrowserHost::show_page(DomNode root) {
  shown_ = true;  // the server's answers were for hydration only
  edits_.op(DomEdit::show_page);
  edits_.word(root);
}

void BrowserHost::set_title(std::string_view title) {
  edits_.op(DomEdit::set_title);
  edits_.text(title);
}

void BrowserHost::set_head(std::string_view title, std::string_view description) {
  edits_.op(DomEdit::set_head);
  edits_.text(title);
  edits_.text(description);
}

void BrowserHost::set_background(std::string_view classes, std::string_view html) {
  edits_.op(DomEdit::set_background);
  edits_.text(classes);
  edits_.text(html);
}

}  // namespace pwa::browser
