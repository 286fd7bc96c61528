#include "pwa/server/background_encoder.h"

#include <malloc.h>

#include <utility>

namespace pwa::server {

BackgroundEncoder::~BackgroundEncoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundEncoder::submit(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !pending_.insert(key).second) return false;
    queue_.push_back(Job{std::move(key), std::move(job)});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return true;
}

void BackgroundEncoder::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return pending_.empty() || stopping_; });
}

std::size_t BackgroundEncoder::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void BackgroundEncoder::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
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
    pending_.erase(job.key);
    if (done) ++finished_;
    if (pending_.empty()) idle_.notify_all();
  }
}

}  // namespace pwa::server
