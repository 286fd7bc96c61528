#pragma once

// The contexts that the engine hands to hooks, handlers and steps (one component's) and to
// asynchronous tasks (which reach their component only by dispatching).

#include "pwa/context.h"
#include "pwa/engine/engine.h"

namespace pwa::engine {

// The services every context offers, the same for components and tasks. Contexts are shared:
// a request or digest under way keeps the context that asked alive, so its continuation can go
// on using it.
template <class Base, class Derived>
class EngineServices : public Base, public RefCounted {
 public:
  void post_action(Action action) override { engine_.post_action(std::move(action)); }
  void set_state(const std::string& key, std::any value) override {
    engine_.set_state(key, std::move(value));
  }
  std::optional<std::any> state(const std::string& key) override { return engine_.state(key); }
  Result<std::optional<std::string>> local_storage_get(const std::string& key) override {
    return engine_.host().local_storage_get(key);
  }
  Result<bool> local_storage_set(const std::string& key, const std::string& json) override {
    return engine_.host().local_storage_set(key, json);
  }
  void fetch(HttpRequest request, HttpCallback done) override {
    engine_.host().fetch(std::move(request),
                         [keep = held(), done = std::move(done)](Result<HttpResponse> result) {
                           done(std::move(result));
                         });
  }
  void sha256(std::string data, Callback<void(Result<std::string>)> done) override {
    engine_.host().sha256(std::move(data),
                          [keep = held(), done = std::move(done)](Result<std::string> result) {
                            done(std::move(result));
                          });
  }
  std::string page_url() override { return engine_.host().page_url(); }
  std::string setting(std::string_view name) override { return engine_.host().setting(name); }
  void log_error(std::string_view message) override { engine_.host().log_error(message); }
  void print(std::string_view text) override { engine_.host().print(text); }

 protected:
  explicit EngineServices(Engine& engine) : engine_(engine) {}
  Engine& engine_;

 private:
  // Contexts are made with make_ref only, so this one is held already.
  Ref<Derived> held() { return Ref<Derived>(static_cast<Derived*>(this)); }
};

class ComponentContext final : public EngineServices<Context, ComponentContext> {
 public:
  ComponentContext(Engine& engine, Ref<ComponentMount> mount)
      : EngineServices(engine), mount_(std::move(mount)) {}

  void update() override { engine_.mark_dirty(*mount_); }
  void update_enclosing() override {
    for (auto* mount = mount_.get(); mount; mount = mount->parent) engine_.mark_dirty(*mount);
  }
  void dispatch(Step step) override { engine_.dispatch(mount_, std::move(step)); }
  void defer(Step step) override { engine_.defer(mount_, std::move(step)); }
  void async(Task task) override { engine_.async(mount_, std::move(task)); }
  void handle_action(std::string name, ActionHandler handler) override {
    engine_.handle_action(mount_, std::move(name), std::move(handler));
  }
  void observe(const std::string& key, StateReceiver receive, Condition condition) override {
    engine_.observe(mount_, key, std::move(receive), std::move(condition));
  }
  std::string route_param(std::string_view name) override {
    return std::string(engine_.route_params().get(name));
  }
  // The browser has no status to give a page.
  void not_found() override {}
  void fail(std::string_view message) override {
    engine_.host().log_error(message);
    for (auto* mount = mount_->parent; mount; mount = mount->parent) {
      if (mount->alive && mount->component->catch_failure(message)) {
        engine_.mark_dirty(*mount);
        return;
      }
    }
  }
  void resize_children() override { engine_.resize_children(*mount_); }
  int window_width() override { return engine_.window_width(); }
  std::pair<int, int> pointer_position() override { return engine_.pointer_position(); }
  bool app_update_available() override { return engine_.host().app_update_available(); }
  void reload() override { engine_.host().reload(); }
  void set_document_title(std::string_view title) override { engine_.set_title(title); }
  void set_background(std::string_view classes, std::string_view html) override {
    engine_.set_background(classes, html);
  }

 private:
  Ref<ComponentMount> mount_;
};

class EngineTaskContext final : public EngineServices<TaskContext, EngineTaskContext> {
 public:
  EngineTaskContext(Engine& engine, Ref<ComponentMount> mount)
      : EngineServices(engine), mount_(std::move(mount)) {}

  void dispatch(Step step) override { engine_.dispatch(mount_, std::move(step)); }

 private:
  Ref<ComponentMount> mount_;
};

}  // namespace pwa::engine
