#pragma once

// The context of one server-side render. Only the route and pre-render hooks run there: they
// see the address asked for and a window of width 0, and the browser's services have nothing
// to serve during a single render.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pwa/context.h"
#include "pwa/fetch.h"
#include "pwa/route_params.h"

namespace pwa::server {

// The app's endpoints as a render reaches them: the answer to a request of the page to its own
// origin, made in place, or nothing when no endpoint takes its path.
using LocalEndpoints = std::function<std::optional<HttpResponse>(
    std::string_view method, std::string_view path, std::string_view body)>;

class RenderContext final : public Context {
 public:
  RenderContext() = default;
  // `page_url` is the whole address asked for, query included.
  // Requests to `endpoints` on the page's own origin are answered at once.
  RenderContext(std::string page_url, RouteParams params, LocalEndpoints endpoints = nullptr)
      : page_url_(std::move(page_url)),
        params_(std::move(params)),
        endpoints_(std::move(endpoints)) {}

  // Whether a hook said the address names nothing (see Context::not_found).
  bool page_not_found() const { return not_found_; }
  // The answers the app's endpoints gave this render, as the page hands them to the browser's
  // hydration (see engine::ServerAnswers): a JSON array, or "" when there were none.
  const std::string& answers_json() const { return answers_; }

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
  // Only the app's own endpoints answer during a render, in place; nothing is sent.
  void fetch(HttpRequest request, HttpCallback done) override;
  void sha256(std::string, Callback<void(Result<std::string>)> done) override {
    done(Error{"no digests are made while rendering on the server"});
  }
  std::string page_url() override { return page_url_; }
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
  std::string route_param(std::string_view name) override { return std::string(params_.get(name)); }
  void not_found() override { not_found_ = true; }
  // Logged on the server's error log; the boundary around the component shows its fallback.
  void fail(std::string_view message) override;
  void resize_children() override {}
  int window_width() override { return 0; }
  std::pair<int, int> pointer_position() override { return {0, 0}; }
  bool app_update_available() override { return false; }
  void reload() override {}
  void set_document_title(std::string_view) override {}
  void set_background(std::string_view, std::string_view) override {}

 private:
  std::string page_url_;
  RouteParams params_;
  LocalEndpoints endpoints_;
  std::string answers_;
  bool not_found_ = false;
  std::map<std::string, std::any> state_;
};

}  // namespace pwa::server
