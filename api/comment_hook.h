#pragma once

// The owner's program for new comments (ORBELUNE_API_ON_COMMENT), run for each stored comment
// with the comment as JSON on its standard input. Never on the request path: the comment is
// handed to a few threads of the hook's own, each running one program at a time to its end or
// its deadline, through a short queue; a comment that finds the queue full is dropped and
// counted. Every failure of the program is one dated error line.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/moderation.h"
#include "entity/comment.h"

namespace api {

struct CommentHookLimits {
  std::chrono::milliseconds deadline{std::chrono::seconds(10)};
  int most_running = 2;
  std::size_t most_waiting = 32;
};

// The object on the program's standard input: every member of the stored comment, e-mail
// included, and whether it is held for approval.
std::string comment_hook_json(const orbelune::entity::Comment& comment, Moderation moderation);

class CommentHook {
 public:
  using Log = std::function<void(std::string_view line)>;

  CommentHook(std::filesystem::path program, Moderation moderation, CommentHookLimits limits,
              Log log);
  // Lets the running programs end (each by its deadline at the latest); the waiting comments
  // are dropped, and said so.
  ~CommentHook();
  CommentHook(const CommentHook&) = delete;
  CommentHook& operator=(const CommentHook&) = delete;

  // Returns at once.
  void notify(const orbelune::entity::Comment& comment);
  // Comments dropped so far because the queue was full.
  std::size_t dropped() const;

 private:
  struct Run {
    std::string id;
    std::string json;
  };
  void work();

  const std::filesystem::path program_;
  const Moderation moderation_;
  const CommentHookLimits limits_;
  const Log log_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Run> waiting_;
  bool stopping_ = false;
  std::size_t dropped_ = 0;
  // Dropped since the queue was last found full, told once it has room again.
  std::size_t dropped_while_full_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace api
