#pragma once

// The one seam between the engine and a browser. The real browser (pwa/browser) and the
// in-memory one of the tests (pwa/testing) both implement it; the engine knows nothing else.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pwa/base/result.h"
#include "pwa/fetch.h"
#include "pwa/node.h"

namespace pwa::engine {

// A handle to one DOM node, given out by the host. 0 is no node.
using DomNode = std::uint32_t;
using ListenerId = std::uint32_t;

struct EventData {
  std::string value;  // the target element's value, for inputs
  bool has_pointer = false;
  int client_x = 0;
  int client_y = 0;
  bool checked = false;  // the target element's checked state
  std::string key;       // the key of a key event
};

// A node of the page the server wrote, as the engine would have the server write it, in one
// text: a text's text, raw HTML's markup, or an element's tag followed, for each attribute as
// the page's markup gives it (class and style as one text each), by NUL, name, NUL, value.
struct WrittenNode {
  Node::Kind kind = Node::Kind::element;
  std::string fields;
};

// How one of the server's nodes compared with the node the engine shows there.
struct TakenNode {
  enum class How { same, mended, other, missing };  // numbered so on the page's side too
  DomNode dom = 0;                                  // 0 when missing
  How how = How::missing;
  // What differed first, for the log: "attribute style", "text", "tag p", ...
  std::string difference;
};

// What the host reports to the engine.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  // An element event reached a listener; returns whether the default action is cancelled.
  virtual bool on_event(ListenerId listener, const EventData& event) = 0;
  // A click on a same-origin link to `path`: returns whether the engine shows it in place, in
  // which case the host cancels the click and records the address in the history.
  virtual bool on_link(std::string_view path) = 0;
  // The visitor went back or forward to `path`.
  virtual void on_history(std::string_view path) = 0;
  virtual void on_resize() = 0;
  virtual void on_app_update() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual void set_events(HostEvents* events) = 0;

  // DOM. Nodes live until released.
  virtual DomNode create_element(std::string_view tag) = 0;
  virtual DomNode create_text(std::string_view text) = 0;
  // The first element that parsing `html` gives, or an empty div when it gives none.
  virtual DomNode create_raw_html(std::string_view html) = 0;
  virtual void set_text(DomNode node, std::string_view text) = 0;
  virtual void set_attribute(DomNode node, std::string_view name, std::string_view value) = 0;
  virtual void remove_attribute(DomNode node, std::string_view name) = 0;
  // Sets a control's live state (see Property) when it differs from what the control holds
  // now; an empty value is false for a boolean property.
  virtual void set_property(DomNode node, std::string_view name, std::string_view value) = 0;
  virtual void set_style(DomNode node, std::string_view property, std::string_view value) = 0;
  virtual void remove_style(DomNode node, std::string_view property) = 0;
  virtual void add_listener(DomNode node, EventKind kind, ListenerId listener) = 0;
  virtual void remove_listener(DomNode node, EventKind kind, ListenerId listener) = 0;
  virtual void append_child(DomNode parent, DomNode child) = 0;
  // Puts `node` (taken from wherever it is) into `parent` just before its child `before`, or
  // last when `before` is 0: a keyed child moves with one such call.
  virtual void insert_before(DomNode parent, DomNode node, DomNode before) = 0;
  virtual void replace(DomNode old_node, DomNode replacement) = 0;
  virtual void remove(DomNode node) = 0;
  virtual void release(DomNode node) = 0;
  // Repeated shapes (see shapes.h). A copy of the subtree at `root` as it stands now, without
  // its listeners, kept off the page to be copied again; 0 from a host that keeps none.
  virtual DomNode keep_shape(DomNode /*root*/) { return 0; }
  // Makes a new copy of the subtree `kept` (from keep_shape). The engine then calls
  // copied_node() for each of its nodes, which gives the next one's handle in document order,
  // the root first.
  virtual void clone_shape(DomNode /*kept*/) {}
  virtual DomNode copied_node() { return 0; }
  // Hydrating the page the server wrote, at start. Gives a handle to the `index`th node that
  // the server wrote into `parent` (0: the page's container) and compares it with `shown`:
  // where only the attributes or the text differ, the host makes the node what `shown` says
  // (mended); a node of another kind or tag, or other raw HTML, is left for the engine to
  // replace (other).
  virtual TakenNode take_server_node(DomNode parent, std::size_t index,
                                     const WrittenNode& shown) = 0;
  // Removes the nodes the server wrote into `parent` from `index` on; returns the tag of the
  // first ("#text" for a text), or "" when there were none.
  virtual std::string drop_server_nodes(DomNode parent, std::size_t index) = 0;
  // Puts `root` in place of the page shown so far, in one operation, and hides the loading
  // indicator. A root that is there already (hydrated from the server) stays as it is.
  virtual void show_page(DomNode root) = 0;
  virtual void set_title(std::string_view title) = 0;
  // The page's own title and description; an empty one puts back the shell's.
  virtual void set_head(std::string_view title, std::string_view description) = 0;
  // Puts `html` into a layer behind the page (made the first time), with `classes` on it.
  virtual void set_background(std::string_view classes, std::string_view html) = 0;
  // The engine has finished an update pass (or a mount): a host that holds DOM writes back
  // hands them to the page now.
  virtual void end_of_pass() {}

  // The window.
  virtual int window_width() = 0;
  virtual std::string page_url() = 0;
  // A setting handed over by the loader script; empty when there is none.
  virtual std::string setting(std::string_view name) = 0;
  // The path of the page's address, without query or fragment.
  virtual std::string page_path() = 0;
  virtual void reload() = 0;
  virtual bool app_update_available() = 0;

  // Runs `callback` later on the UI thread, after the current one has returned.
  virtual void post(Callback<void()> callback) = 0;

  // I/O. Until the first show_page, a request that the app's endpoints answered for the
  // server's render of this page (the page carries those answers: server_answers.h) gets the
  // same answer at once, within the call, so that hydration renders what the server did.
  virtual void fetch(HttpRequest request, HttpCallback done) = 0;
  virtual void sha256(std::string data, Callback<void(Result<std::string>)> done) = 0;
  virtual Result<std::optional<std::string>> local_storage_get(const std::string& key) = 0;
  virtual Result<bool> local_storage_set(const std::string& key, const std::string& value) = 0;

  // Output.
  virtual void log_error(std::string_view message) = 0;
  virtual void print(std::string_view text) = 0;
};

}  // namespace pwa::engine
