#include "pwa/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "pwa/browser/bridge.h"

namespace pwa::browser {

using engine::DomNode;
using engine::ListenerId;

namespace {

BrowserHost* the_host = nullptr;

// The page's side. Strings arrive as (pointer, length) pairs; blocks go back (see bridge.h).
// clang-format off

// What the server handed over through the loader script (window.pwa.settings).
EM_JS(std::uint32_t*, js_setting, (const char* name, std::size_t length), {
  const settings = (window.pwa && window.pwa.settings) || {};
  return Module.pwaBridge.put(String(settings[Module.pwaBridge.text(name, length)] ?? ""));
});

EM_JS(int, js_window_width, (), { return window.innerWidth; });
EM_JS(std::uint32_t*, js_page_url, (), { return Module.pwaBridge.put(location.href); });
// The answer the server's render got to the same request, taken out of those the page carries
// (see engine/server_answers.h), or null.
EM_JS(std::uint32_t*, js_take_server_answer, (const char* method, std::size_t method_length,
                                              const char* url, std::size_t url_length,
                                              const char* body, std::size_t body_length,
                                              int* status), {
  const bridge = Module.pwaBridge;
  if (bridge.serverAnswers === undefined) {
    const element = document.getElementById("pwa-server-answers");
    try {
      bridge.serverAnswers = element ? JSON.parse(element.textContent) : [];
    } catch (err) {
      bridge.serverAnswers = [];
    }
  }
  // Quoted names: the script's minifier renames the others, and these come from JSON.
  const wantedMethod = bridge.text(method, method_length);
  const wantedPath = new URL(bridge.text(url, url_length), location.href).pathname;
  const wantedBody = bridge.text(body, body_length);
  const at = bridge.serverAnswers.findIndex((a) => a["method"] === wantedMethod &&
                                            a["path"] === wantedPath && a["body"] === wantedBody);
  if (at < 0) return 0;
  const answer = bridge.serverAnswers.splice(at, 1)[0];
  HEAP32[status >> 2] = answer["status"];
  return bridge.put(String(answer["answer"]));
});
// Paths are routed percent-decoded, as the server routes them.
EM_JS(std::uint32_t*, js_page_path, (), { return Module.pwaBridge.put(Module.pwaDecodedPath(location.pathname)); });
// A newer version's worker may still be waiting, and the old one would answer the reload with
// the old version: the loader lets the newer one take over first.
EM_JS(void, js_reload, (), {
  const pwa = window.pwa;
  const ready = pwa && typeof pwa.takeUpdate === "function" ? pwa.takeUpdate() : Promise.resolve();
  ready.catch(() => {}).then(() => { location.reload(); });
});
EM_JS(int, js_app_update_available, (), {
  return window.pwa && window.pwa.appUpdateAvailable ? 1 : 0;
});

EM_JS(void, js_schedule_drain, (), { Module.pwaBridge.drains.port2.postMessage(0); });

EM_JS(void, js_fetch, (std::uint32_t id, const char* method, std::size_t method_length,
                       const char* url, std::size_t url_length, std::uint32_t headers,
                       const char* body, std::size_t body_length), {
  const bridge = Module.pwaBridge;
  const init = {
    method: bridge.text(method, method_length),
    headers: bridge.objects[headers],
    // The exact bytes given; a GET or HEAD may carry none at all.
    body: body_length ? bridge.bytes(body, body_length) : undefined,
  };
  const address = bridge.text(url, url_length);
  bridge.drop(headers);
  bridge.settle(id, () => {
    return fetch(address, init).then((response) => {
      return response.arrayBuffer().then((bytes) => [response.status, bytes]);
    });
  });
});

// Headers travel as a list of pairs in the object table, which fetch() checks itself.
EM_JS(std::uint32_t, js_new_list, (), { return Module.pwaBridge.keep([]); });

EM_JS(void, js_push_pair, (std::uint32_t list, const char* first, std::size_t first_length,
                           const char* second, std::size_t second_length), {
  const bridge = Module.pwaBridge;
  bridge.objects[list].push([bridge.text(first, first_length),
                             bridge.text(second, second_length)]);
});

EM_JS(void, js_sha256, (std::uint32_t id, const char* data, std::size_t length), {
  const bridge = Module.pwaBridge;
  const bytes = bridge.bytes(data, length);
  bridge.settle(id, () => {
    return crypto.subtle.digest("SHA-256", bytes).then((digest) => [0, digest]);
  });
});

// Storage can be switched off, in which case even reaching localStorage throws.
EM_JS(std::uint32_t*, js_storage_get, (const char* key, std::size_t key_length, int* failed), {
  const bridge = Module.pwaBridge;
  try {
    const value = window.localStorage.getItem(bridge.text(key, key_length));
    return value === null ? 0 : bridge.put(value);
  } catch (err) {
    HEAP32[failed >> 2] = 1;
    return bridge.put(String(err));
  }
});

EM_JS(std::uint32_t*, js_storage_set, (const char* key, std::size_t key_length,
                                       const char* value, std::size_t value_length), {
  const bridge = Module.pwaBridge;
  try {
    window.localStorage.setItem(bridge.text(key, key_length), bridge.text(value, value_length));
    return 0;
  } catch (err) {
    return bridge.put(String(err));
  }
});

EM_JS(void, js_console_error, (const char* text, std::size_t length), {
  console.error(Module.pwaBridge.text(text, length));
});

EM_JS(void, js_console_log, (const char* text, std::size_t length), {
  console.log(Module.pwaBridge.text(text, length));
});

// Links to pages of this site open in place; everything else (other sites, new windows,
// downloads, modified or already handled clicks) is left to the browser. The listener sits on
// the document and in the bubbling phase, so element handlers have had their say first.
EM_JS(void, js_install_host, (), {
  const bridge = Module.pwaBridge;
  Module.pwaDecodedPath = (path) => {
    try {
      return decodeURIComponent(path);
    } catch (err) {
      return path;  // a stray "%": routed as it stands
    }
  };
  // DOM nodes by the handles the host gives out, and the names of the edit buffer.
  bridge.nodes = [undefined];
  bridge.names = [];
  bridge.latin1 = new TextDecoder("latin1");
  bridge.utf8 = new TextDecoder();
  // One function serves every listener: each node keeps its own (type, listener) pairs, so
  // removing one finds exactly the pair added, and a released node takes its pairs with it.
  const dispatch = (event) => {
    const node = event.currentTarget;
    const target = event.target;
    const value = target && typeof target.value === "string" ? target.value : "";
    const checked = target && target.checked === true;
    const key = event.key || "";
    const pointer = typeof event.clientX === "number" && typeof event.clientY === "number";
    // A handler may remove listeners of this node: those removed don't run any more.
    for (const entry of node.pwaListeners.slice()) {
      if (entry.type !== event.type || !node.pwaListeners.includes(entry)) continue;
      if (_pwa_on_event(entry.listener, value ? bridge.put(value) : 0, pointer,
                        pointer ? Math.round(event.clientX) : 0,
                        pointer ? Math.round(event.clientY) : 0, checked,
                        key ? bridge.put(key) : 0)) {
        event.preventDefault();
      }
    }
  };
  bridge.listen = (node, type, listener) => {
    if (!node.pwaListeners) node.pwaListeners = [];
    node.pwaListeners.push({type: type, listener: listener});
    node.addEventListener(type, dispatch);
  };
  bridge.unlisten = (node, type, listener) => {
    const entries = node.pwaListeners || [];
    const at = entries.findIndex((e) => e.type === type && e.listener === listener);
    if (at < 0) return;
    entries.splice(at, 1);
    if (!entries.some((e) => e.type === type)) {
      node.removeEventListener(type, dispatch);
    }
  };
  bridge.drains = new MessageChannel();
  bridge.drains.port1.onmessage = () => { _pwa_drain_posted(); };
  // Settles pending request `id` once: then() with both arms, so a failure inside the C++
  // callback cannot settle it a second time, and what `start` throws becomes a rejection.
  bridge.settle = (id, start) => {
    Promise.resolve().then(start).then(
        (done) => { _pwa_settle(id, done[0], bridge.put(done[1])); },
        (err) => { _pwa_settle(id, -1, bridge.put(String(err))); });
  };

  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey ||
        event.shiftKey || event.altKey) {
      return;
    }
    const anchor = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!anchor || anchor.hasAttribute("download")) return;
    const target = anchor.getAttribute("target");
    if (target && target.toLowerCase() !== "_self") return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch (err) {
      return;
    }
    if (url.origin !== location.origin) return;
    if (_pwa_on_link(bridge.put(Module.pwaDecodedPath(url.pathname)))) {
      event.preventDefault();
      history.pushState({}, "", url.href);
    }
  });
  window.addEventListener("popstate", () => {
    _pwa_on_history(bridge.put(Module.pwaDecodedPath(location.pathname)));
  });
  window.addEventListener("resize", () => { _pwa_on_resize(); });
  window.addEventListener("pwa-app-update", () => { _pwa_on_app_update(); });
});

// clang-format on

}  // namespace

// What the page calls back. Events are dropped while no engine listens; handed-over blocks are
// freed either way.
class PageCallbacks {
 public:
  static engine::HostEvents* events() { return the_host ? the_host->events_ : nullptr; }

  // Whatever a callback from the page wrote is on the page by the time it returns.
  struct ApplyOnReturn {
    ~ApplyOnReturn() {
      if (the_host) the_host->apply_edits();
    }
  };

  static void drain_posted() {
    if (!the_host) return;
    the_host->drain_scheduled_ = false;
    auto posted = std::exchange(the_host->posted_, {});
    for (auto& callback : posted) callback();
  }

  static void settle(std::uint32_t id, int status, std::string bytes) {
    if (!the_host) return;
    auto& pending = the_host->pending_;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [id](const auto& entry) { return entry.first == id; });
    if (found == pending.end()) return;
    auto settle = std::move(found->second);
    pending.erase(found);
    settle(status, std::move(bytes));
  }
};

}  // namespace pwa::browser

extern "C" {

using pwa::browser::PageCallbacks;
using pwa::browser::take_string;

EMSCRIPTEN_KEEPALIVE int pwa_on_event(std::uint32_t listener, std::uint32_t* value, int has_pointer,
                                      int client_x, int client_y, int checked, std::uint32_t* key) {
  PageCallbacks::ApplyOnReturn apply;
  pwa::engine::EventData data{take_string(value), has_pointer != 0, client_x,
                              client_y,           checked != 0,     take_string(key)};
  auto* events = PageCallbacks::events();
  return events && events->on_event(listener, data) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int pwa_on_link(std::uint32_t* path) {
  PageCallbacks::ApplyOnReturn apply;
  std::string text = take_string(path);
  auto* events = PageCallbacks::events();
  return events && events->on_link(text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void pwa_on_history(std::uint32_t* path) {
  PageCallbacks::ApplyOnReturn apply;
  std::string text = take_string(path);
  if (auto* events = PageCallbacks::events()) events->on_history(text);
}

EMSCRIPTEN_KEEPALIVE void pwa_on_resize() {
  PageCallbacks::ApplyOnReturn apply;
  if (auto* events = PageCallbacks::events()) events->on_resize();
}

EMSCRIPTEN_KEEPALIVE void pwa_on_app_update() {
  PageCallbacks::ApplyOnReturn apply;
  if (auto* events = PageCallbacks::events()) events->on_app_update();
}

EMSCRIPTEN_KEEPALIVE void pwa_drain_posted() {
  PageCallbacks::ApplyOnReturn apply;
  PageCallbacks::drain_posted();
}

EMSCRIPTEN_KEEPALIVE void pwa_settle(std::uint32_t id, int status, std::uint32_t* bytes) {
  PageCallbacks::ApplyOnReturn apply;
  PageCallbacks::settle(id, status, take_string(bytes));
}

}  // extern "C"

namespace pwa::browser {

BrowserHost::BrowserHost() {
  install_bridge();
  js_install_host();
  the_host = this;
}

BrowserHost::~BrowserHost() {
  if (the_host == this) the_host = nullptr;
}

int BrowserHost::window_width() {
  return js_window_width();
}

std::string BrowserHost::page_url() {
  return take_string(js_page_url());
}

std::string BrowserHost::setting(std::string_view name) {
  return take_string(js_setting(name.data(), name.size()));
}

std::string BrowserHost::page_path() {
  return take_string(js_page_path());
}

void BrowserHost::reload() {
  js_reload();
}

bool BrowserHost::app_update_available() {
  return js_app_update_available() != 0;
}

void BrowserHost::post(Callback<void()> callback) {
  posted_.push_back(std::move(callback));
  if (drain_scheduled_) return;
  drain_scheduled_ = true;
  js_schedule_drain();
}

std::uint32_t BrowserHost::await_promise(Settle settle) {
  std::uint32_t id = next_pending_++;
  pending_.emplace_back(id, std::move(settle));
  return id;
}

void BrowserHost::fetch(HttpRequest request, HttpCallback done) {
  if (!shown_) {
    int status = 0;
    auto answer = take_block(js_take_server_answer(
        request.method.data(), request.method.size(), request.url.data(), request.url.size(),
        request.body.data(), request.body.size(), &status));
    if (answer) return done(HttpResponse{status, std::move(*answer)});
  }
  auto id = await_promise([done = std::move(done)](int status, std::string bytes) {
    if (status < 0) {
      done(Error{std::move(bytes)});
    } else {
      done(HttpResponse{status, std::move(bytes)});
    }
  });
  std::uint32_t headers = js_new_list();
  for (const auto& [name, value] : request.headers) {
    js_push_pair(headers, name.data(), name.size(), value.data(), value.size());
  }
  js_fetch(id, request.method.data(), request.method.size(), request.url.data(), request.url.size(),
           headers, request.body.data(), request.body.size());
}

void BrowserHost::sha256(std::string data, Callback<void(Result<std::string>)> done) {
  auto id = await_promise([done = std::move(done)](int status, std::string bytes) {
    if (status < 0) {
      done(Error{std::move(bytes)});
    } else {
      done(std::move(bytes));
    }
  });
  js_sha256(id, data.data(), data.size());
}

Result<std::optional<std::string>> BrowserHost::local_storage_get(const std::string& key) {
  int failed = 0;
  auto value = take_block(js_storage_get(key.data(), key.size(), &failed));
  if (failed) return Error{value.value_or("")};
  return value;
}

Result<bool> BrowserHost::local_storage_set(const std::string& key, const std::string& value) {
  if (auto error = take_block(js_storage_set(key.data(), key.size(), value.data(), value.size()))) {
    return Error{std::move(*error)};
  }
  return true;
}

void BrowserHost::log_error(std::string_view message) {
  js_console_error(message.data(), message.size());
}

void BrowserHost::print(std::string_view text) {
  unfinished_line_ += text;
  std::size_t start = 0;
  for (std::size_t end; (end = unfinished_line_.find('\n', start)) != std::string::npos;
       start = end + 1) {
    js_console_log(unfinished_line_.data() + start, end - start);
  }
  unfinished_line_.erase(0, start);
}

}  // namespace pwa::browser
