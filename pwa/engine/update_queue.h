#pragma once

// The update queue: steps waiting for the UI thread, steps deferred until after rendering, and
// the dirty components. One pass runs the steps, then renders every dirty component once,
// parents before children, then the deferred steps, until nothing is left.

#include <memory>
#include <utility>
#include <vector>

#include "pwa/context.h"
#include "pwa/engine/host.h"
#include "pwa/engine/mount_tree.h"

namespace pwa::engine {

class UpdateQueue {
 public:
  // What a pass does with each step and each dirty component.
  class Runner {
   public:
    virtual ~Runner() = default;
    // Runs `step` for the component, if it is still mounted, and marks it dirty.
    virtual void run_step(const Ref<ComponentMount>& mount, const Step& step) = 0;
    virtual void render(ComponentMount& mount) = 0;
  };

  UpdateQueue(Host& host, Runner& runner) : host_(host), runner_(runner) {}
  UpdateQueue(const UpdateQueue&) = delete;
  UpdateQueue& operator=(const UpdateQueue&) = delete;

  void mark_dirty(ComponentMount& mount);
  void dispatch(Ref<ComponentMount> mount, Step step);
  void defer(Ref<ComponentMount> mount, Step step);
  // Renders what is dirty, then runs the deferred steps, until both are done.
  void flush();
  // Runs `work` (an event's handler, say), then flush(): what it marks is rendered there, so
  // no pass is posted for later meanwhile, which would find nothing left to do.
  template <class Work>
  void run_then_flush(Work&& work) {
    bool held = std::exchange(holding_, true);
    work();
    holding_ = held;
    flush();
  }

 private:
  struct Queued {
    Ref<ComponentMount> mount;
    Step step;
  };

  void schedule_pass();
  void run_pass();
  void render_dirty();

  Host& host_;
  Runner& runner_;
  std::vector<Queued> steps_;
  std::vector<Queued> deferred_;
  std::vector<Ref<ComponentMount>> dirty_;
  bool pass_scheduled_ = false;
  bool flushing_ = false;
  bool holding_ = false;  // in run_then_flush's work, which a flush follows
};

}  // namespace pwa::engine
