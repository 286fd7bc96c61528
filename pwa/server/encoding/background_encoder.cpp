#include "pwa/server/encoding/background_encoder.h"

#include <malloc.h>

#include <utility>

namespace pwa::server {

BackgroundEncoder::BackgroundEncoder(std::size_t queue_limit) : state_(std::make_shared<State>()) {
  state_->queue_limit = queue_limit;
}

BackgroundEncoder::~BackgroundEncoder() {
  std::thread thread;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    thread = std::move(thread_);
  }
  state_->wake.notify_all();
  state_->idle.notify_all();
  // A job that runs is left to end on its own: the highest brotli quality takes seconds for a
  // large file, and a stopping server must not wait that long. The thread holds the state and
  // the job holds what it works on, so nothing it touches goes away under it.
  if (thread.joinable()) thread.detach();
}

bool BackgroundEncoder::submit(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping || state_->queue.size() >= state_->queue_limit ||
        !state_->pending.insert(key).second) {
      return false;
    }
    state_->queue.push_back(Job{std::move(key), std::move(job)});
    if (!thread_.joinable()) thread_ = std::thread([state = state_] { run(*state); });
  }
  state_->wake.notify_one();
  return true;
}

void BackgroundEncoder::wait_idle() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [this] { return state_->pending.empty() || state_->stopping; });
}

std::size_t BackgroundEncoder::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

void BackgroundEncoder::run(State& state) {
  std::unique_lock lock(state.mutex);
  while (true) {
    state.wake.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
    if (state.stopping) return;
    Job job = std::move(state.queue.front());
    state.queue.pop_front();
    lock.unlock();
    bool done = true;
    try {
      job.work();
    } catch (...) {
      // Out of memory, most likely: the answer keeps the form it has, and the server goes on.
      done = false;
    }
    job.work = nullptr;  // what the job held goes before the memory is handed back
    // The highest levels take many times the body in working memory, which the allocator
    // would otherwise keep for this thread, idle until the next job.
    ::malloc_trim(0);
    lock.lock();
    state.pending.erase(job.key);
    if (done) ++state.finished;
    if (state.pending.empty()) state.idle.notify_all();
  }
}

}  // namespace pwa::server
