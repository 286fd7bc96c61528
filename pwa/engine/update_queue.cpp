#include "pwa/engine/update_queue.h"

#include <algorithm>

namespace pwa::engine {

namespace {

template <class T>
std::vector<T> take(std::vector<T>& items) {
  std::vector<T> taken;
  taken.swap(items);
  return taken;
}

}  // namespace

void UpdateQueue::mark_dirty(ComponentMount& mount) {
  if (!mount.alive || mount.dirty) return;
  mount.dirty = true;
  dirty_.emplace_back(&mount);
  schedule_pass();
}

void UpdateQueue::dispatch(Ref<ComponentMount> mount, Step step) {
  steps_.push_back({std::move(mount), std::move(step)});
  schedule_pass();
}

void UpdateQueue::defer(Ref<ComponentMount> mount, Step step) {
  deferred_.push_back({std::move(mount), std::move(step)});
  schedule_pass();
}

void UpdateQueue::schedule_pass() {
  if (pass_scheduled_ || flushing_ || holding_) return;
  pass_scheduled_ = true;
  host_.post([this] { run_pass(); });
}

void UpdateQueue::run_pass() {
  pass_scheduled_ = false;
  for (auto& queued : take(steps_)) runner_.run_step(queued.mount, queued.step);
  flush();
}

void UpdateQueue::flush() {
  if (flushing_) return;
  flushing_ = true;
  render_dirty();
  while (!deferred_.empty()) {
    for (auto& queued : take(deferred_)) runner_.run_step(queued.mount, queued.step);
    render_dirty();
  }
  flushing_ = false;
  host_.end_of_pass();
  if (!steps_.empty() || !dirty_.empty()) schedule_pass();
}

void UpdateQueue::render_dirty() {
  while (!dirty_.empty()) {
    std::vector<Ref<ComponentMount>> batch;
    for (auto& mount : take(dirty_)) {
      if (mount->alive && mount->dirty) batch.push_back(std::move(mount));
    }
    // Parents first, one depth after the other and in the order they were marked within one:
    // a parent's render may already have rendered a child of the batch, and each renders once.
    // Trees are a few levels deep, so one walk over the batch for each depth is cheap, and it
    // brings no sorting code into the browser module.
    int deepest = 0;
    for (const auto& mount : batch) deepest = std::max(deepest, mount->depth);
    for (int depth = 0; depth <= deepest; ++depth) {
      for (auto& mount : batch) {
        if (mount->depth == depth && mount->alive && mount->dirty) runner_.render(*mount);
      }
    }
  }
}

}  // namespace pwa::engine

namespace pwa {

void Component::invalidate() {
  if (auto* mount = mounted_.mount; mount && mount->queue) mount->queue->mark_dirty(*mount);
}

}  // namespace pwa
