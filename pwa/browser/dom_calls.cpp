// The DOM side of the browser host: nodes as handles in the bridge's table.

#include <emscripten.h>

#include <cstddef>

#include "pwa/browser/bridge.h"
#include "pwa/browser/browser_host.h"

namespace pwa::browser {

using engine::DomNode;
using engine::ListenerId;

namespace {

// Strings arrive as (pointer, length) pairs. Calls that throw on names the browser refuses log
// the error and carry on, so one bad attribute of a component doesn't stop the whole update.
// clang-format off
EM_JS(DomNode, js_create_element, (const char* tag, std::size_t tag_length), {
  const bridge = Module.pwaBridge;
  let element;
  try {
    element = document.createElement(bridge.text(tag, tag_length));
  } catch (err) {
    console.error(String(err));
    element = document.createElement("div");
  }
  return bridge.keep(element);
});

EM_JS(DomNode, js_create_text, (const char* text, std::size_t length), {
  const bridge = Module.pwaBridge;
  return bridge.keep(document.createTextNode(bridge.text(text, length)));
});

EM_JS(DomNode, js_create_raw_html, (const char* html, std::size_t length), {
  const bridge = Module.pwaBridge;
  const parsed = document.createElement("template");
  parsed.innerHTML = bridge.text(html, length);
  return bridge.keep(parsed.content.firstElementChild || document.createElement("div"));
});

EM_JS(void, js_set_text, (DomNode node, const char* text, std::size_t length), {
  const bridge = Module.pwaBridge;
  bridge.objects[node].textContent = bridge.text(text, length);
});

EM_JS(void, js_set_attribute, (DomNode node, const char* name, std::size_t name_length,
                               const char* value, std::size_t value_length), {
  const bridge = Module.pwaBridge;
  try {
    bridge.objects[node].setAttribute(bridge.text(name, name_length),
                                      bridge.text(value, value_length));
  } catch (err) {
    console.error(String(err));
  }
});

EM_JS(void, js_remove_attribute, (DomNode node, const char* name, std::size_t length), {
  const bridge = Module.pwaBridge;
  bridge.objects[node].removeAttribute(bridge.text(name, length));
});

EM_JS(void, js_set_style, (DomNode node, const char* property, std::size_t property_length,
                           const char* value, std::size_t value_length), {
  const bridge = Module.pwaBridge;
  bridge.objects[node].style.setProperty(bridge.text(property, property_length),
                                         bridge.text(value, value_length));
});

EM_JS(void, js_remove_style, (DomNode node, const char* property, std::size_t length), {
  const bridge = Module.pwaBridge;
  bridge.objects[node].style.removeProperty(bridge.text(property, length));
});

// Each node keeps its listeners by id, so removing one finds exactly the function added and a
// released node takes its listeners with it.
EM_JS(void, js_add_listener, (DomNode node, const char* type, std::size_t type_length,
                              ListenerId listener), {
  const bridge = Module.pwaBridge;
  const target = bridge.objects[node];
  const listen = function(event) {
    const value = event.target && typeof event.target.value === "string" ? event.target.value : "";
    const pointer = typeof event.clientX === "number" && typeof event.clientY === "number";
    if (_pwa_on_event(listener, bridge.put(value), pointer,
                      pointer ? Math.round(event.clientX) : 0,
                      pointer ? Math.round(event.clientY) : 0)) {
      event.preventDefault();
    }
  };
  let added = bridge.listeners.get(target);
  if (!added) bridge.listeners.set(target, added = new Map());
  added.set(listener, listen);
  target.addEventListener(bridge.text(type, type_length), listen);
});

EM_JS(void, js_remove_listener, (DomNode node, const char* type, std::size_t type_length,
                                 ListenerId listener), {
  const bridge = Module.pwaBridge;
  const target = bridge.objects[node];
  const added = bridge.listeners.get(target);
  const listen = added && added.get(listener);
  if (!listen) return;
  target.removeEventListener(bridge.text(type, type_length), listen);
  added.delete(listener);
});

EM_JS(void, js_append_child, (DomNode parent, DomNode child), {
  const objects = Module.pwaBridge.objects;
  objects[parent].appendChild(objects[child]);
});

EM_JS(void, js_insert_before, (DomNode parent, DomNode node, DomNode before), {
  const objects = Module.pwaBridge.objects;
  objects[parent].insertBefore(objects[node], before ? objects[before] : null);
});

EM_JS(void, js_replace, (DomNode old_node, DomNode replacement), {
  const objects = Module.pwaBridge.objects;
  objects[old_node].replaceWith(objects[replacement]);
});

EM_JS(void, js_remove, (DomNode node), { Module.pwaBridge.objects[node].remove(); });

EM_JS(void, js_release, (DomNode node), { Module.pwaBridge.drop(node); });

// The live page takes the place of the one shown so far in one operation: no frame shows an
// empty page between the two.
EM_JS(void, js_show_page, (DomNode root), {
  let shown = document.getElementById("app-pre-render");
  if (!shown) {
    shown = document.createElement("div");
    shown.id = "app-pre-render";
    document.body.appendChild(shown);
  }
  shown.replaceChildren(Module.pwaBridge.objects[root]);
  const loader = document.getElementById("app-wasm-loader");
  if (loader) loader.style.display = "none";
});

// clang-format on

}  // namespace

DomNode BrowserHost::create_element(std::string_view tag) {
  return js_create_element(tag.data(), tag.size());
}

DomNode BrowserHost::create_text(std::string_view text) {
  return js_create_text(text.data(), text.size());
}

DomNode BrowserHost::create_raw_html(std::string_view html) {
  return js_create_raw_html(html.data(), html.size());
}

void BrowserHost::set_text(DomNode node, std::string_view text) {
  js_set_text(node, text.data(), text.size());
}

void BrowserHost::set_attribute(DomNode node, std::string_view name, std::string_view value) {
  js_set_attribute(node, name.data(), name.size(), value.data(), value.size());
}

void BrowserHost::remove_attribute(DomNode node, std::string_view name) {
  js_remove_attribute(node, name.data(), name.size());
}

void BrowserHost::set_style(DomNode node, std::string_view property, std::string_view value) {
  js_set_style(node, property.data(), property.size(), value.data(), value.size());
}

void BrowserHost::remove_style(DomNode node, std::string_view property) {
  js_remove_style(node, property.data(), property.size());
}

void BrowserHost::add_listener(DomNode node, EventKind kind, ListenerId listener) {
  auto type = event_name(kind);
  js_add_listener(node, type.data(), type.size(), listener);
}

void BrowserHost::remove_listener(DomNode node, EventKind kind, ListenerId listener) {
  auto type = event_name(kind);
  js_remove_listener(node, type.data(), type.size(), listener);
}

void BrowserHost::append_child(DomNode parent, DomNode child) {
  js_append_child(parent, child);
}

void BrowserHost::insert_before(DomNode parent, DomNode node, DomNode before) {
  js_insert_before(parent, node, before);
}

void BrowserHost::replace(DomNode old_node, DomNode replacement) {
  js_replace(old_node, replacement);
}

void BrowserHost::remove(DomNode node) {
  js_remove(node);
}

void BrowserHost::release(DomNode node) {
  js_release(node);
}

void BrowserHost::show_page(DomNode root) {
  js_show_page(root);
}

}  // namespace pwa::browser
