#include "api/comment_hook.h"

#include "api/program_run.h"
#include "pwa/json/records.h"

namespace api {

using orbelune::entity::Comment;

std::string comment_hook_json(const Comment& comment, Moderation moderation) {
  std::string json;
  pwa::JsonObjectWriter object(json);
  // Every member always there, so that a script needs no case for a missing one.
  object.string("id", comment.ID);
  object.string("name", comment.Name);
  object.string("website", comment.Website);
  object.string("email", comment.Email);
  object.string("message", comment.Message);
  // A stored comment's time is one the store made, always writable.
  (void)object.time("time", comment.PostDate);
  object.boolean("held", moderation == Moderation::hold);
  object.close();
  return json + "\n";
}

CommentHook::CommentHook(std::filesystem::path program, Moderation moderation,
                         CommentHookLimits limits, Log log)
    : program_(std::move(program)), moderation_(moderation), limits_(limits), log_(std::move(log)) {
  for (int i = 0; i < limits_.most_running; ++i) workers_.emplace_back([this] { work(); });
}

CommentHook::~CommentHook() {
  std::size_t left = 0;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    left = waiting_.size();
    waiting_.clear();
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  if (left > 0) {
    log_("ORBELUNE_API_ON_COMMENT: " + std::to_string(left) +
         " comments were not handed over: the API stopped first");
  }
}

void CommentHook::notify(const Comment& comment) {
  Run run{comment.ID, comment_hook_json(comment, moderation_)};
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() < limits_.most_waiting) {
      waiting_.push_back(std::move(run));
      wake_.notify_one();
      return;
    }
    ++dropped_;
    if (dropped_while_full_++ > 0) return;
  }
  log_("ORBELUNE_API_ON_COMMENT: " + std::to_string(limits_.most_waiting) + " comments wait for " +
       program_.string() + " already; comment " + run.id +
       " is not handed over, nor any other until one has started");
}

std::size_t CommentHook::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void CommentHook::work() {
  while (true) {
    Run run;
    std::size_t dropped = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      run = std::move(waiting_.front());
      waiting_.pop_front();
      dropped = std::exchange(dropped_while_full_, 0);
    }
    if (dropped > 0) {
      log_("ORBELUNE_API_ON_COMMENT: " + std::to_string(dropped) +
           (dropped == 1 ? " comment was" : " comments were") +
           " not handed over while the queue was full");
    }
    if (auto ran = run_program(program_, run.json, limits_.deadline); !ran) {
      log_("ORBELUNE_API_ON_COMMENT: " + program_.string() + " for comment " + run.id + ": " +
           ran.error());
    }
  }
}

}  // namespace api
