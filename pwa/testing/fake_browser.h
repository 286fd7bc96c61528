#pragma once

// FakeBrowser: an in-memory browser for native tests of the engine and of components. It has a
// DOM, an event loop that runs only when asked, scripted HTTP with a log of every request,
// local storage, a window width, an address with its history, and captured console and log
// lines. Mount an app with open(), act (click, type, hover, resize, post), run_until_idle(),
// then read the DOM, the requests, storage and the output.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pwa/app.h"
#include "pwa/engine/dom_edits.h"
#include "pwa/engine/engine.h"
#include "pwa/engine/host.h"
#include "pwa/engine/server_answers.h"
#include "pwa/testing/fake_dom.h"

namespace pwa::testing {

struct SentRequest {
  HttpRequest request;
  // Answers the request (once). Requests without a scripted answer wait for this.
  std::function<void(Result<HttpResponse>)> answer;
  bool answered = false;
};

class FakeBrowser final : public engine::Host {
 public:
  explicit FakeBrowser(std::string origin = "http://localhost:8000");
  ~FakeBrowser() override;

  // Loads `path` (an address path, with a query if wanted) as a fresh tab would: a new engine
  // mounts the app's page there, and the loop runs until idle.
  void open(const App& app, const std::string& path);
  // What the server wrote into the page's container for every later load, which the engine
  // then hydrates; none (as by default) starts each page from an empty container.
  void serve_page_markup(std::string html) { page_markup_ = std::move(html); }
  // What the page carries of the server's endpoint answers for every later load (see
  // engine/server_answers.h): the text of its element of that id; none by default.
  void serve_server_answers(std::string json) { server_answers_ = std::move(json); }
  // Loads the current address again with a fresh engine, keeping local storage.
  void reload_page();

  // The event loop.
  void run_until_idle();

  // User actions; each runs the loop until idle afterwards.
  // Clicks `node`: its handlers and those of its ancestors run, then a same-origin link is
  // followed in place when the engine takes it. Returns whether the default action was cancelled.
  bool click(FakeNode* node);
  // Sets the control's text as a user would: an input event, then a change event.
  void type(FakeNode* input, std::string value);
  // Picks the option of `select` whose value is `value`, as a user would: that option selected
  // and the others not, then an input event and a change event.
  void choose(FakeNode* select, const std::string& value);
  // A key pressed and let go on `node`: key_down, then key_up, each with `key` ("Enter").
  void press_key(FakeNode* node, const std::string& key);
  // Focus moves to `node` (a blur on the one that had it first), or away from the page.
  void focus(FakeNode* node);
  void blur();
  bool submit(FakeNode* form);
  void mouse_over(FakeNode* node, int x, int y);
  void mouse_move(FakeNode* node, int x, int y);
  void mouse_out(FakeNode* node, int x, int y);
  void resize(int width);
  void back();
  void forward();
  void signal_app_update();
  void post_action(Action action);

  // Scripted HTTP: an answer for every later request to `url` (the exact address asked).
  void serve(const std::string& url, int status, std::string body);
  void serve_error(const std::string& url, std::string error);
  // Leaves requests to `url` unanswered until answered by hand through requests().
  void hold(const std::string& url);
  std::deque<SentRequest>& requests() { return requests_; }
  int count_requests(const std::string& url) const;

  // Local storage and its failures.
  std::map<std::string, std::string>& storage() { return storage_; }
  void fail_storage(bool fail) { storage_fails_ = fail; }

  // The page and what it wrote.
  FakeNode* body() { return page_container_; }
  // The first, or every, element of the page that matches `selector` (see query_all).
  FakeNode* find(std::string_view selector);
  std::vector<FakeNode*> find_all(std::string_view selector);
  const std::vector<std::string>& console() const { return console_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::string& title() const { return title_; }
  const std::string& description() const { return description_; }
  const std::string& background_classes() const { return background_classes_; }
  const std::string& background_html() const { return background_html_; }
  const std::string& url() const { return url_; }
  int reloads() const { return reloads_; }
  engine::Engine& engine() { return *engine_; }

  // How often each DOM edit happened: in all, or for one attribute, style or property name
  // (writes(DomEdit::set_attribute, "src")); asking for a name of an edit that has none is a
  // fault of the test, and stops it.
  using DomEdit = engine::DomEdit;
  int writes(DomEdit edit) const { return writes_.of(edit); }
  int writes(DomEdit edit, std::string_view name) const { return writes_.of(edit, name); }
  // Two things within edits that no edit names alone: an insert_before that moved a node
  // already in a tree, and a server's node hydrated with its attributes written anew.
  enum class WriteEffect { move, mend_attributes };
  int writes(WriteEffect effect) const { return writes_.of(effect); }
  void reset_writes() { writes_ = {}; }
  // The same, counted up to the moment the page was last shown: what showing it took, before
  // its mount hooks' updates.
  int writes_when_shown(DomEdit edit) const { return writes_when_shown_.of(edit); }
  int writes_when_shown(WriteEffect effect) const { return writes_when_shown_.of(effect); }

  // engine::Host.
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
  void set_title(std::string_view title) override {
    count(DomEdit::set_title);
    title_ = title;
  }
  // An empty title or description is the shell's, as a browser shows it.
  void set_head(std::string_view title, std::string_view description) override {
    count(DomEdit::set_head);
    title_ = title;
    description_ = description;
  }
  void set_background(std::string_view classes, std::string_view html) override {
    count(DomEdit::set_background);
    background_classes_ = classes;
    background_html_ = html;
  }
  int window_width() override { return width_; }
  std::string page_url() override { return url_; }
  std::string setting(std::string_view name) override {
    auto found = settings_.find(std::string(name));
    return found == settings_.end() ? std::string() : found->second;
  }
  // What the server would hand over to the browser.
  std::map<std::string, std::string>& settings() { return settings_; }
  std::string page_path() override;
  void reload() override { ++reloads_; }
  bool app_update_available() override { return app_update_available_; }
  void post(Callback<void()> callback) override { loop_.push_back(std::move(callback)); }
  void fetch(HttpRequest request, HttpCallback done) override;
  void sha256(std::string data, Callback<void(Result<std::string>)> done) override;
  Result<std::optional<std::string>> local_storage_get(const std::string& key) override;
  Result<bool> local_storage_set(const std::string& key, const std::string& value) override;
  void log_error(std::string_view message) override { errors_.emplace_back(message); }
  void print(std::string_view text) override;

 private:
  struct Scripted {
    std::optional<HttpResponse> response;
    std::string error;
    bool held = false;
  };

  FakeNode* node(engine::DomNode handle) const;
  engine::DomNode handle_of(FakeNode* node);
  // Fills in the target's value and checked state.
  bool dispatch(FakeNode* target, EventKind kind, engine::EventData data);
  void load(std::string path);
  // The writes by edit, and by edit and name ("" for all names), and the effects.
  struct WriteCounts {
    std::map<std::pair<DomEdit, std::string>, int> edits;
    std::map<WriteEffect, int> effects;

    int of(DomEdit edit, std::string_view name = {}) const;
    int of(WriteEffect effect) const;
  };
  void count(DomEdit edit, std::string_view name = {});
  void count(WriteEffect effect) { ++writes_.effects[effect]; }

  FakeDocument document_;
  FakeNode* page_container_;
  std::string page_markup_;
  std::string server_answers_;
  // What the page being hydrated carries, until it is shown.
  engine::ServerAnswers hydration_answers_;
  std::vector<FakeNode*> handles_ = {nullptr};
  std::map<FakeNode*, engine::DomNode> handle_by_node_;
  std::vector<FakeNode*> copying_;  // the nodes of a new copy not given out yet, last first
  engine::HostEvents* events_ = nullptr;
  FakeNode* focused_ = nullptr;
  const App* app_ = nullptr;
  std::unique_ptr<engine::Engine> engine_;

  std::string origin_;
  std::string url_;
  std::vector<std::string> history_;
  std::size_t history_index_ = 0;
  int width_ = 1280;
  bool app_update_available_ = false;
  int reloads_ = 0;
  std::string title_;
  std::string description_;
  std::string background_classes_;
  std::string background_html_;

  std::deque<std::function<void()>> loop_;
  std::map<std::string, Scripted> scripted_;
  std::deque<SentRequest> requests_;
  std::map<std::string, std::string> storage_;
  std::map<std::string, std::string> settings_;
  bool storage_fails_ = false;
  std::vector<std::string> console_;
  std::string partial_line_;
  std::vector<std::string> errors_;
  WriteCounts writes_;
  WriteCounts writes_when_shown_;
};

}  // namespace pwa::testing
