#include "pwa/engine/engine.h"

#include <algorithm>

#include "pwa/engine/contexts.h"
#include "pwa/event.h"

namespace pwa::engine {

namespace {

template <class T>
std::vector<T> take(std::vector<T>& items) {
  std::vector<T> taken;
  taken.swap(items);
  return taken;
}

}  // namespace

Engine::Engine(Host& host, const Router& router,
               std::map<std::string, GlobalActionHandler> global_handlers)
    : host_(host), router_(router), global_handlers_(std::move(global_handlers)) {
  host_.set_events(this);
}

Engine::~Engine() {
  if (page_) dismount(*page_);
  host_.set_events(nullptr);
}

void Engine::start() {
  navigate(host_.page_path());
}

bool Engine::navigate(std::string_view path) {
  auto component = router_.page_for(path);
  if (!component) return false;

  auto previous = std::move(page_);
  page_ = mount_component(Node(std::move(component)), nullptr, nullptr);
  host_.show_page(page_->root->dom);
  if (previous) {
    dismount(*previous);
    host_.release(previous->root->dom);
  }
  for_each_mount([this](const std::shared_ptr<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_nav(context); });
  });
  flush();
  return true;
}

void Engine::call_hook(const std::shared_ptr<ComponentMount>& mount, const Hook& hook) {
  if (!mount->alive) return;
  auto context = std::make_shared<ComponentContext>(*this, mount);
  hook(*mount->component, *context);
  mark_dirty(*mount);
}

// Visits every mounted component of the page, parents before children, in document order.
template <class Visit>
void Engine::for_each_mount(Visit visit) {
  if (!page_) return;
  std::vector<std::shared_ptr<ComponentMount>> order;
  order.push_back(page_);
  // Collected first, so hooks that change the tree don't disturb the walk.
  std::function<void(MountedNode&)> collect = [&](MountedNode& node) {
    if (node.component) {
      order.push_back(node.component);
      collect(*node.component->root);
      return;
    }
    for (auto& child : node.children) collect(*child);
  };
  collect(*page_->root);
  for (auto& mount : order) visit(mount);
}

void Engine::mark_dirty(ComponentMount& mount) {
  if (!mount.alive || mount.dirty) return;
  mount.dirty = true;
  auto found = mounts_.find(mount.component.get());
  if (found != mounts_.end()) dirty_.push_back(found->second);
  schedule_pass();
}

void Engine::schedule_pass() {
  if (pass_scheduled_ || flushing_) return;
  pass_scheduled_ = true;
  host_.post([this] { run_pass(); });
}

void Engine::run_pass() {
  pass_scheduled_ = false;
  for (auto& queued : take(steps_)) run_step(queued.mount, queued.step);
  flush();
}

// Renders what is dirty, then runs the steps deferred until after rendering, until both are
// done.
void Engine::flush() {
  if (flushing_) return;
  flushing_ = true;
  render_dirty();
  while (!deferred_.empty()) {
    for (auto& queued : take(deferred_)) run_step(queued.mount, queued.step);
    render_dirty();
  }
  flushing_ = false;
  if (!steps_.empty() || !dirty_.empty()) schedule_pass();
}

void Engine::render_dirty() {
  while (!dirty_.empty()) {
    std::vector<std::shared_ptr<ComponentMount>> batch;
    for (auto& weak : take(dirty_)) {
      if (auto mount = weak.lock(); mount && mount->alive && mount->dirty) {
        batch.push_back(std::move(mount));
      }
    }
    std::sort(batch.begin(), batch.end(),
              [](const auto& a, const auto& b) { return a->depth < b->depth; });
    // A parent's render may already have rendered a child of the batch: each renders once.
    for (auto& mount : batch) {
      if (mount->alive && mount->dirty) render_component(*mount);
    }
  }
}

void Engine::run_step(const std::weak_ptr<ComponentMount>& weak, const Step& step) {
  auto mount = weak.lock();
  if (!mount || !mount->alive) return;
  call_hook(mount, [&step](Component&, Context& context) { step(context); });
}

void Engine::dispatch(std::weak_ptr<ComponentMount> mount, Step step) {
  steps_.push_back({std::move(mount), std::move(step)});
  schedule_pass();
}

void Engine::defer(std::weak_ptr<ComponentMount> mount, Step step) {
  deferred_.push_back({std::move(mount), std::move(step)});
  schedule_pass();
}

void Engine::async(std::weak_ptr<ComponentMount> mount, Task task) {
  host_.post([this, mount = std::move(mount), task = std::move(task)] {
    auto context = std::make_shared<EngineTaskContext>(*this, mount);
    task(*context);
  });
}

void Engine::post_action(Action action) {
  host_.post([this, action = std::move(action)] { deliver(action); });
}

void Engine::deliver(const Action& action) {
  if (auto global = global_handlers_.find(action.name); global != global_handlers_.end()) {
    async({},
          [handler = global->second, action](TaskContext& context) { handler(context, action); });
  }
  std::erase_if(component_handlers_, [](const ComponentHandler& h) {
    auto mount = h.mount.lock();
    return !mount || !mount->alive;
  });
  // Copied: a handler may register more handlers.
  auto handlers = component_handlers_;
  for (auto& registered : handlers) {
    if (registered.name != action.name) continue;
    run_step(registered.mount, [&](Context& context) { registered.handler(context, action); });
  }
  flush();
}

void Engine::handle_action(const std::shared_ptr<ComponentMount>& mount, std::string name,
                           ActionHandler handler) {
  component_handlers_.push_back({mount, std::move(name), std::move(handler)});
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the override's signature is the interface's
void Engine::set_state(const std::string& key, std::any value) {
  state_[key] = value;
  std::erase_if(observers_, [](const Observer& o) {
    auto mount = o.mount.lock();
    return !mount || !mount->alive;
  });
  for (const auto& observer : observers_) {
    if (observer.key != key) continue;
    dispatch(observer.mount, [this, id = observer.id, value](Context&) {
      auto found = std::find_if(observers_.begin(), observers_.end(),
                                [id](const Observer& o) { return o.id == id; });
      if (found == observers_.end()) return;
      // An observation whose condition fails is over.
      if (found->condition && !found->condition()) {
        observers_.erase(found);
        return;
      }
      found->receive(value);
    });
  }
}

std::optional<std::any> Engine::state(const std::string& key) const {
  auto found = state_.find(key);
  if (found == state_.end()) return std::nullopt;
  return found->second;
}

void Engine::observe(const std::shared_ptr<ComponentMount>& mount, const std::string& key,
                     std::function<void(const std::any&)> receive,
                     std::function<bool()> condition) {
  if (auto current = state(key)) receive(*current);
  observers_.push_back({next_observer_++, mount, key, std::move(receive), std::move(condition)});
}

void Engine::resize_children(ComponentMount& mount) {
  std::function<void(MountedNode&)> visit = [&](MountedNode& node) {
    if (node.component) {
      call_hook(node.component, [](Component& c, Context& context) { c.on_resize(context); });
      visit(*node.component->root);
      return;
    }
    for (auto& child : node.children) visit(*child);
  };
  visit(*mount.root);
  mark_dirty(mount);
}

bool Engine::on_event(ListenerId listener, const EventData& data) {
  auto found = listeners_.find(listener);
  if (found == listeners_.end()) return false;
  auto record = found->second;
  // The handler runs for the component whose render made it, or for the one showing it.
  std::shared_ptr<ComponentMount> mount;
  if (auto creator = mounts_.find(record.creator); creator != mounts_.end()) {
    mount = creator->second.lock();
  }
  if (!mount && record.owner) {
    if (auto owner = mounts_.find(record.owner->component.get()); owner != mounts_.end()) {
      mount = owner->second.lock();
    }
  }
  if (!mount || !mount->alive) return false;

  if (data.has_pointer) pointer_ = {data.client_x, data.client_y};
  Event event(data.value, data.client_x, data.client_y);
  record.handler(*std::make_shared<ComponentContext>(*this, mount), event);
  for (auto* enclosing = mount.get(); enclosing; enclosing = enclosing->parent) {
    mark_dirty(*enclosing);
  }
  flush();
  return event.default_prevented();
}

bool Engine::on_link(std::string_view path) {
  if (!router_.page_for(path)) return false;
  host_.post([this, path = std::string(path)] { navigate(path); });
  return true;
}

void Engine::on_history(std::string_view path) {
  if (!navigate(path)) host_.reload();
}

void Engine::on_resize() {
  for_each_mount([this](const std::shared_ptr<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_resize(context); });
  });
  flush();
}

void Engine::on_app_update() {
  for_each_mount([this](const std::shared_ptr<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_app_update(context); });
  });
  flush();
}

}  // namespace pwa::engine
