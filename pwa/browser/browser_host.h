#pragma once

// The engine's host in a real browser: the DOM, the window, fetch, Web Crypto, localStorage and
// the console, reached through small pieces of the page's JavaScript. DOM writes go through
// one edit buffer; reads go straight to the page.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pwa/browser/edit_buffer.h"
#include "pwa/engine/host.h"

namespace pwa::browser {

// One per page: from construction on it listens to the document's link clicks and to the
// window's history, resize and app update events.
class BrowserHost final : public engine::Host {
 public:
  BrowserHost();
  ~BrowserHost() override;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  void set_events(engine::HostEvents* events) override { events_ = events; }

  engine::TakenNode take_server_node(engine::DomNode parent, std::size_t index,
                                     const engine::WrittenNode& shown) override;
  std::string drop_server_nodes(engine::DomNode parent, std::size_t index) override;
  engine::DomNode create_element(std::string_view tag) override;
  engine::DomNode create_text(std::string_view text) override;
  engine::DomNode create_raw_html(std::string_view html) override;
  void set_text(engine::DomNode node, std::string_view text) override;
  void set_attribute(engine::DomNode node, std::string_view name, std::string_view value) override;
  void remove_attribute(engine::DomNode node, std::string_view name) override;
  void set_property(engine::DomNode node, std::string_view name, std::string_view value) override;
  void set_style(engine::DomNode node, std::string_view property, std::string_view value) override;
  void remove_style(engine::DomNode node, std::string_view property) override;
  void add_listener(engine::DomNode node, EventKind kind, engine::ListenerId listener) override;
  void remove_listener(engine::DomNode node, EventKind kind, engine::ListenerId listener) override;
  void append_child(engine::DomNode parent, engine::DomNode child) override;
  void insert_before(engine::DomNode parent, engine::DomNode node, engine::DomNode before) override;
  void replace(engine::DomNode old_node, engine::DomNode replacement) override;
  void remove(engine::DomNode node) override;
  void release(engine::DomNode node) override;
  engine::DomNode keep_shape(engine::DomNode root) override;
  void clone_shape(engine::DomNode kept) override;
  engine::DomNode copied_node() override;
  void show_page(engine::DomNode root) override;
  void set_title(std::string_view title) override;
  void set_head(std::string_view title, std::string_view description) override;
  void set_background(std::string_view classes, std::string_view html) override;
  void end_of_pass() override;

  int window_width() override;
  std::string page_url() override;
  std::string setting(std::string_view name) override;
  std::string page_path() override;
  void reload() override;
  bool app_update_available() override;

  void post(Callback<void()> callback) override;

  void fetch(HttpRequest request, HttpCallback done) override;
  void sha256(std::string data, Callback<void(Result<std::string>)> done) override;
  Result<std::optional<std::string>> local_storage_get(const std::string& key) override;
  Result<bool> local_storage_set(const std::string& key, const std::string& value) override;

  void log_error(std::string_view message) override;
  void print(std::string_view text) override;

 private:
  friend class PageCallbacks;

  // How a promise of the page ends: a status of 0 or more with the bytes it gave, or -1 with
  // the text of its error.
  using Settle = Callback<void(int status, std::string bytes)>;
  std::uint32_t await_promise(Settle settle);

  engine::DomNode new_node();
  // Hands the recorded DOM writes to the page. Also called whenever control goes back to the
  // page, so no write waits for a pass that doesn't come.
  void apply_edits();

  engine::HostEvents* events_ = nullptr;
  EditBuffer edits_;
  Edits applying_;  // the batch on its way to the page
  bool in_apply_ = false;
  engine::DomNode next_node_ = 1;
  std::vector<engine::DomNode> free_nodes_;
  std::vector<Callback<void()>> posted_;
  bool drain_scheduled_ = false;
  bool shown_ = false;  // a page has been shown: hydration is over
  // Kept until their promise settles, then called once. Few are pending at a time.
  std::vector<std::pair<std::uint32_t, Settle>> pending_;
  std::uint32_t next_pending_ = 1;
  std::string unfinished_line_;  // printed after the last line break
};

}  // namespace pwa::browser
