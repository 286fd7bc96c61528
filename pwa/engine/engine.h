#pragma once

// The browser engine: mounts the page of the current address, runs hooks, handlers and steps on
// the UI thread, renders dirty components once per pass (parents first) and patches the DOM
// with only what changed. It reaches the browser only through its Host.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pwa/context.h"
#include "pwa/engine/host.h"
#include "pwa/engine/mount_tree.h"
#include "pwa/router.h"

namespace pwa::engine {

class Engine final : public HostEvents {
 public:
  Engine(Host& host, const Router& router,
         std::map<std::string, GlobalActionHandler> global_handlers = {});
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Mounts the page of the host's current address and runs the navigation hooks.
  void start();
  // The root component of the page on show, if any.
  Component* page() const { return page_ ? page_->component.get() : nullptr; }

  // HostEvents.
  bool on_event(ListenerId listener, const EventData& event) override;
  bool on_link(std::string_view path) override;
  void on_history(std::string_view path) override;
  void on_resize() override;
  void on_app_update() override;

  // What contexts ask for.
  Host& host() { return host_; }
  void post_action(Action action);
  void set_state(const std::string& key, std::any value);
  std::optional<std::any> state(const std::string& key) const;
  void observe(const std::shared_ptr<ComponentMount>& mount, const std::string& key,
               std::function<void(const std::any&)> receive, std::function<bool()> condition);
  void handle_action(const std::shared_ptr<ComponentMount>& mount, std::string name,
                     ActionHandler handler);
  void dispatch(std::weak_ptr<ComponentMount> mount, Step step);
  void defer(std::weak_ptr<ComponentMount> mount, Step step);
  void async(std::weak_ptr<ComponentMount> mount, Task task);
  void mark_dirty(ComponentMount& mount);
  void resize_children(ComponentMount& mount);
  std::pair<int, int> pointer_position() const { return pointer_; }

 private:
  struct Queued {
    std::weak_ptr<ComponentMount> mount;
    Step step;
  };
  struct ListenerRecord {
    EventHandler handler;
    const Component* creator = nullptr;
    ComponentMount* owner = nullptr;
  };
  struct Observer {
    std::uint64_t id;
    std::weak_ptr<ComponentMount> mount;
    std::string key;
    std::function<void(const std::any&)> receive;
    std::function<bool()> condition;
  };
  struct ComponentHandler {
    std::weak_ptr<ComponentMount> mount;
    std::string name;
    ActionHandler handler;
  };

  // Navigation and passes (engine.cpp).
  bool navigate(std::string_view path);
  void schedule_pass();
  void run_pass();
  void flush();
  void render_dirty();
  void run_step(const std::weak_ptr<ComponentMount>& mount, const Step& step);
  void deliver(const Action& action);
  using Hook = std::function<void(Component&, Context&)>;
  // Runs a hook or step for the component, which then renders again.
  void call_hook(const std::shared_ptr<ComponentMount>& mount, const Hook& hook);
  template <class Visit>
  void for_each_mount(Visit visit);

  // Mounting and patching (reconcile.cpp).
  std::unique_ptr<MountedNode> mount(const Node& node, MountedNode* parent, ComponentMount* owner);
  std::shared_ptr<ComponentMount> mount_component(const Node& node, MountedNode* slot,
                                                  ComponentMount* parent);
  void render_component(ComponentMount& mount);
  void patch(std::unique_ptr<MountedNode>& mounted, const Node& fresh);
  void patch_element(MountedNode& mounted, const Node& fresh);
  void patch_listeners(MountedNode& mounted, const Node& fresh);
  void patch_children(MountedNode& mounted, const Node& fresh);
  void replace(std::unique_ptr<MountedNode>& mounted, const Node& fresh);
  // Takes everything below `mounted` off the page; the caller releases `mounted->dom`.
  void dismount(MountedNode& mounted);
  void dismount(ComponentMount& mount);
  ListenerId add_listener(MountedNode& mounted, const Listener& listener);

  Host& host_;
  const Router& router_;
  std::map<std::string, GlobalActionHandler> global_handlers_;

  std::shared_ptr<ComponentMount> page_;
  std::map<const Component*, std::weak_ptr<ComponentMount>> mounts_;
  std::map<ListenerId, ListenerRecord> listeners_;
  ListenerId next_listener_ = 1;

  std::vector<Queued> steps_;
  std::vector<Queued> deferred_;
  std::vector<std::weak_ptr<ComponentMount>> dirty_;
  bool pass_scheduled_ = false;
  bool flushing_ = false;

  std::map<std::string, std::any> state_;
  std::vector<Observer> observers_;
  std::uint64_t next_observer_ = 1;
  std::vector<ComponentHandler> component_handlers_;
  std::pair<int, int> pointer_{0, 0};
};

}  // namespace pwa::engine
