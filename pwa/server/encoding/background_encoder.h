#pragma once

// Encoding that is too slow for a serving thread, done on one thread of its own: the highest
// brotli quality takes seconds for a file of a megabyte, and every connection of the thread
// that did it would wait that long. Jobs run one after another, in the order they came, and a
// key is worked on once: asked for again while its job waits or runs, it is not queued again.
// The queue is bounded: a crawl of many files asks for far more than one thread can make, and
// a job refused now is asked for again by a later request (a job holds no descriptor, so the
// queue pins only a little memory each).
//
// The thread starts with the first job, so a server that never keeps an answer has none. Its
// working memory goes back to the system after each job: the kept encoders need several times
// the body, and between jobs the thread holds nothing.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

namespace pwa::server {

class BackgroundEncoder {
 public:
  // Enough to keep the thread busy for minutes on large files, few enough that what the jobs
  // hold stays small.
  static constexpr std::size_t default_queue_limit = 256;

  explicit BackgroundEncoder(std::size_t queue_limit = default_queue_limit);
  // Drops the jobs that have not started and returns without waiting for the one that runs,
  // which ends on its own: a job must hold what it works on.
  ~BackgroundEncoder();
  BackgroundEncoder(const BackgroundEncoder&) = delete;
  BackgroundEncoder& operator=(const BackgroundEncoder&) = delete;

  // Queues `job` under `key` and returns true, or returns false, and drops it, when a job of
  // that key waits or runs or when the queue is full. A job that throws ends, and the next one
  // runs.
  bool submit(std::string key, std::function<void()> job);
  // Returns once no job waits or runs.
  void wait_idle();
  // How many jobs have run to their end.
  std::size_t finished() const;

 private:
  struct Job {
    std::string key;
    std::function<void()> work;
  };

  // Shared with the thread, which may outlive the encoder by the job it runs.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> queue;
    std::unordered_set<std::string> pending;  // the keys queued or running
    std::size_t finished = 0;
    std::size_t queue_limit = 0;
    bool stopping = false;
  };

  static void run(State& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pwa::server
