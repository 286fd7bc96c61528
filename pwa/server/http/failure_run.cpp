#include "pwa/server/http/failure_run.h"

#include <utility>

#include "pwa/server/http/error_log.h"

namespace pwa::server {

FailureRun::FailureRun(std::string subject, std::string unit)
    : subject_(std::move(subject)), unit_(std::move(unit)) {}

FailureRun::~FailureRun() {
  if (failing_) log_error(subject_ + ": still failing at the end; " + counted(lost_) + " lost");
}

void FailureRun::failed(std::string_view error, std::size_t lost) {
  std::lock_guard lock(mutex_);
  lost_ += lost;
  if (failing_) return;
  failing_ = true;
  log_error(subject_ + ": " + std::string(error) + "; " + counted(lost) +
            " lost; further failures are counted until it works again");
}

void FailureRun::succeeded() {
  std::lock_guard lock(mutex_);
  if (!failing_) return;
  log_error(subject_ + ": works again; " + counted(lost_) + " lost while it failed");
  failing_ = false;
  lost_ = 0;
}

std::string FailureRun::counted(std::size_t count) const {
  return std::to_string(count) + " " + unit_ + (count == 1 ? "" : "s");
}

}  // namespace pwa::server
