#pragma once

// The browser engine: mounts the page of the current address, turns the host's events into
// hooks and handlers, and hands everything else to its parts: the update queue, the action
// bus, the state store, the listener table and the reconciler. It reaches the browser only
// through its Host.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "pwa/context.h"
#include "pwa/engine/action_bus.h"
#include "pwa/engine/host.h"
#include "pwa/engine/listener_table.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/engine/reconciler.h"
#include "pwa/engine/state_store.h"
#include "pwa/engine/update_queue.h"
#include "pwa/router.h"

namespace pwa::engine {

class Engine final : public HostEvents, UpdateQueue::Runner, Reconciler::Hooks {
 public:
  Engine(Host& host, const Router& router, GlobalHandlers global_handlers = {});
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Mounts the page of the host's current address over what the server wrote there, and runs
  // the navigation hooks.
  void start();
  // See Reconciler::copy_repeated_shapes.
  void copy_repeated_shapes() { reconciler_.copy_repeated_shapes(); }
  // The root component of the page on show, if any.
  Component* page() const { return page_ ? page_->component : nullptr; }

  // HostEvents.
  bool on_event(ListenerId listener, const EventData& event) override;
  bool on_link(std::string_view path) override;
  void on_history(std::string_view path) override;
  void on_resize() override;
  void on_app_update() override;

  // What contexts ask for.
  Host& host() { return host_; }
  // What the route of the page on show captured from its address.
  const RouteParams& route_params() const { return route_params_; }
  // 0 while a pre-render hook runs, as on the server.
  int window_width() { return pre_rendering_ ? 0 : host_.window_width(); }
  void post_action(Action action);
  void set_state(const std::string& key, std::any value) { store_.set(key, std::move(value)); }
  std::optional<std::any> state(const std::string& key) const { return store_.get(key); }
  void observe(const Ref<ComponentMount>& mount, const std::string& key, StateReceiver receive,
               Condition condition) {
    store_.observe(mount, key, std::move(receive), std::move(condition));
  }
  void handle_action(const Ref<ComponentMount>& mount, std::string name, ActionHandler handler) {
    bus_.add(mount, std::move(name), std::move(handler));
  }
  void dispatch(Ref<ComponentMount> mount, Step step) {
    queue_.dispatch(std::move(mount), std::move(step));
  }
  void defer(Ref<ComponentMount> mount, Step step) {
    queue_.defer(std::move(mount), std::move(step));
  }
  void async(Ref<ComponentMount> mount, Task task);
  void mark_dirty(ComponentMount& mount) { queue_.mark_dirty(mount); }
  void resize_children(ComponentMount& mount);
  std::pair<int, int> pointer_position() const { return pointer_; }
  // The document's title and the background layer, written only when they change: a frame
  // sets them on every render.
  void set_title(std::string_view title);
  void set_background(std::string_view classes, std::string_view html);

 private:
  // Hands the host the head of the page on show when it differs from the last one.
  void show_head();
  // With `hydrate`, the page mounts over what the server wrote (see Reconciler::hydrate).
  bool navigate(std::string_view path, bool hydrate = false);
  void deliver(const Action& action);
  template <class Visit>
  void for_each_mount(Visit visit);

  // UpdateQueue::Runner.
  void run_step(const Ref<ComponentMount>& mount, const Step& step) override;
  void render(ComponentMount& mount) override { reconciler_.render(mount); }
  // Reconciler::Hooks: runs the hook, after which the component renders again.
  void call_hook(const Ref<ComponentMount>& mount, const Hook& hook) override;
  void before_first_render(const Ref<ComponentMount>& mount) override;

  Host& host_;
  const Router& router_;
  UpdateQueue queue_;
  ActionBus bus_;
  StateStore store_;
  ListenerTable listeners_;
  Reconciler reconciler_;
  Ref<ComponentMount> page_;
  std::pair<int, int> pointer_{0, 0};
  std::optional<std::string> title_;
  PageHead head_;  // empty: the shell's, as the server wrote it
  bool pre_rendering_ = false;
  // While a page for a new address mounts: its components' route hooks run, and with
  // `hydrating_` their pre-render hooks too.
  bool routing_ = false;
  bool hydrating_ = false;
  RouteParams route_params_;
  std::optional<std::pair<std::string, std::string>> background_;
};

// App::copy_repeated_shapes, for an engine made for the app.
void copy_repeated_shapes(Engine& engine);

}  // namespace pwa::engine
