#pragma once

// The context of one server-side render. Only pre-render hooks run there: they see a window of
// width 0, and the browser's services have nothing to serve during a single render.

#include <map>

#include "pwa/context.h"

namespace pwa::server {

class RenderContext final : public Context {
 public:
  void post_action(Action) override {}
  void set_state(const std::string& key, std::any value) override {
    state_[key] = std::move(value);
  }
  std::optional<std::any> state(const std::string& key) override {
    auto found = state_.find(key);
    if (found == state_.end()) return std::nullopt;
    return found->second;
  }
  Result<std::optional<std::string>> local_storage_get(const std::string&) override {
    return Error{"local storage is not available on the server"};
  }
  Result<bool> local_storage_set(const std::string&, const std::string&) override {
    return Error{"local storage is not available on the server"};
  }
  void fetch(HttpRequest, HttpCallback done) override {
    done(Error{"no requests are sent while rendering on the server"});
  }
  void sha256(std::string, Callback<void(Result<std::string>)> done) override {
    done(Error{"no digests are made while rendering on the server"});
  }
  std::string page_url() override { return {}; }
  std::string setting(std::string_view) override { return {}; }
  void log_error(std::string_view) override {}
  void print(std::string_view) override {}

  void update() override {}
  void update_enclosing() override {}
  void dispatch(Step) override {}
  void defer(Step) override {}
  void async(Task) override {}
  void handle_action(std::string, ActionHandler) override {}
  void observe(const std::string&, StateReceiver, Condition) override {}
  void resize_children() override {}
  int window_width() override { return 0; }
  std::pair<int, int> pointer_position() override { return {0, 0}; }
  bool app_update_available() override { return false; }
  void reload() override {}
  void set_document_title(std::string_view) override {}
  void set_background(std::string_view, std::string_view) override {}

 private:
  std::map<std::string, std::any> state_;
};

}  // namespace pwa::server
