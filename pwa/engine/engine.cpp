#include "pwa/engine/engine.h"

#include <utility>

#include "pwa/engine/contexts.h"
#include "pwa/event.h"

namespace pwa::engine {

void copy_repeated_shapes(Engine& engine) {
  engine.copy_repeated_shapes();
}

Engine::Engine(Host& host, const Router& router, GlobalHandlers global_handlers)
    : host_(host),
      router_(router),
      queue_(host, *this),
      bus_(std::move(global_handlers)),
      store_(queue_),
      reconciler_(host, listeners_, *this, queue_) {
  host_.set_events(this);
}

Engine::~Engine() {
  if (page_) reconciler_.dismount(*page_);
  host_.set_events(nullptr);
}

void Engine::start() {
  navigate(host_.page_path(), true);
}

bool Engine::navigate(std::string_view path, bool hydrate) {
  auto routed = router_.route_for(path);
  if (!routed.page) return false;

  auto previous = std::move(page_);
  Node page(std::move(routed.page));
  route_params_ = std::move(routed.params);
  routing_ = true;
  hydrating_ = hydrate;
  page_ = hydrate ? reconciler_.hydrate(page) : reconciler_.mount_component(page, nullptr, nullptr);
  routing_ = hydrating_ = false;
  host_.show_page(page_->root->dom);
  if (previous) {
    DomNode shown = previous->root->dom;
    reconciler_.dismount(*previous);
    host_.release(shown);
  }
  for_each_mount([this](const Ref<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_nav(context); });
  });
  // Before the pass, which hands the head to the page with the rest.
  show_head();
  queue_.flush();
  return true;
}

void Engine::call_hook(const Ref<ComponentMount>& mount, const Hook& hook) {
  if (!mount->alive) return;
  auto context = make_ref<ComponentContext>(*this, mount);
  // A component re-renders after each of its hooks; one without this hook had none run. Kept
  // around the call, as a hook may run others' (resizing the components inside it).
  bool& default_ran = detail::default_hook_ran();
  bool enclosing = std::exchange(default_ran, false);
  hook(*mount->component, *context);
  if (!std::exchange(default_ran, enclosing)) queue_.mark_dirty(*mount);
}

void Engine::before_first_render(const Ref<ComponentMount>& mount) {
  if (!routing_) return;
  // Its first render comes next, so nothing is marked to render again. Hydrating, the hooks
  // see what the server's saw: a window of width 0.
  auto context = make_ref<ComponentContext>(*this, mount);
  bool enclosing = std::exchange(pre_rendering_, hydrating_);
  mount->component->on_route(*context);
  if (hydrating_) mount->component->on_pre_render(*context);
  pre_rendering_ = enclosing;
}

void Engine::run_step(const Ref<ComponentMount>& mount, const Step& step) {
  if (!mount || !mount->alive) return;
  call_hook(mount, [&step](Component&, Context& context) { step(context); });
}

namespace {

// Appends every component shown below `node`, parents before children, in document order.
void collect_mounts(MountedNode& node, std::vector<Ref<ComponentMount>>& order) {
  if (node.component) {
    order.push_back(node.component);
    if (node.component->root) collect_mounts(*node.component->root, order);
    return;
  }
  for (auto& child : node.children) collect_mounts(*child, order);
}

}  // namespace

// Visits every mounted component of the page, parents before children, in document order.
template <class Visit>
void Engine::for_each_mount(Visit visit) {
  if (!page_) return;
  // Collected first, so hooks that change the tree don't disturb the walk.
  std::vector<Ref<ComponentMount>> order{page_};
  collect_mounts(*page_->root, order);
  for (auto& mount : order) visit(mount);
}

void Engine::async(Ref<ComponentMount> mount, Task task) {
  host_.post([this, mount = std::move(mount), task = std::move(task)] {
    auto context = make_ref<EngineTaskContext>(*this, mount);
    task(*context);
  });
}

void Engine::post_action(Action action) {
  host_.post([this, action = std::move(action)] { deliver(action); });
}

void Engine::deliver(const Action& action) {
  if (const auto* global = bus_.global(action.name)) {
    async({}, [handler = *global, action](TaskContext& context) { handler(context, action); });
  }
  for (auto& receiver : bus_.receivers(action.name)) {
    run_step(receiver.mount, [&](Context& context) { receiver.handler(context, action); });
  }
  queue_.flush();
}

void Engine::resize_children(ComponentMount& mount) {
  if (!mount.alive) return;
  std::vector<Ref<ComponentMount>> inside;
  collect_mounts(*mount.root, inside);
  for (auto& child : inside) {
    call_hook(child, [](Component& c, Context& context) { c.on_resize(context); });
  }
  queue_.mark_dirty(mount);
}

void Engine::set_title(std::string_view title) {
  if (title_ == title) return;
  title_ = std::string(title);
  host_.set_title(title);
}

void Engine::show_head() {
  auto head = page_->component->head();
  if (head == head_) return;
  head_ = std::move(head);
  host_.set_head(head_.title, head_.description);
}

void Engine::set_background(std::string_view classes, std::string_view html) {
  if (background_ && background_->first == classes && background_->second == html) return;
  background_.emplace(classes, html);
  host_.set_background(classes, html);
}

bool Engine::on_event(ListenerId listener, const EventData& data) {
  const auto* found = listeners_.find(listener);
  if (!found) return false;
  auto record = *found;
  // The handler runs for the component whose render made it, or for the one showing it.
  auto mount = reconciler_.find(record.creator);
  if (!mount && record.owner) mount = reconciler_.find(record.owner->component);
  if (!mount || !mount->alive) return false;

  if (data.has_pointer) pointer_ = {data.client_x, data.client_y};
  Event event(data.value, data.client_x, data.client_y, data.checked, data.key);
  queue_.run_then_flush([&] {
    record.handler(*make_ref<ComponentContext>(*this, mount), event);
    // The handler changed its own component's state; a change it made elsewhere is told apart
    // (a state key's observers, a Selection's readers, invalidate(), update_enclosing()), so a
    // click in one row of a long list renders that row, not the list.
    queue_.mark_dirty(*mount);
  });
  return event.default_prevented();
}

bool Engine::on_link(std::string_view path) {
  // Only asked whether it is a route: navigate builds the page, once.
  if (!router_.has_page(path)) return false;
  host_.post([this, path = std::string(path)] { navigate(path); });
  return true;
}

void Engine::on_history(std::string_view path) {
  if (!navigate(path)) host_.reload();
}

void Engine::on_resize() {
  for_each_mount([this](const Ref<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_resize(context); });
  });
  queue_.flush();
}

void Engine::on_app_update() {
  for_each_mount([this](const Ref<ComponentMount>& mount) {
    call_hook(mount, [](Component& c, Context& context) { c.on_app_update(context); });
  });
  queue_.flush();
}

}  // namespace pwa::engine
