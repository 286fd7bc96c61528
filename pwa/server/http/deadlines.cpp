#include "pwa/server/http/deadlines.h"

#include <algorithm>

namespace pwa::server {

void Deadline::expires_after(std::chrono::milliseconds duration) {
  unlink();
  deadlines_.add(*this, duration);
}

void Deadlines::add(Deadline& deadline, std::chrono::milliseconds duration) {
  deadline.at_ = Clock::now() + duration;
  auto queue = std::find_if(queues_.begin(), queues_.end(),
                            [&](const Queue& each) { return each.duration == duration; });
  if (queue == queues_.end()) queue = queues_.insert(queues_.end(), Queue{duration, {}});
  queue->waiting.push_back(deadline);
  if (deadline.at_ < armed_for_) arm(deadline.at_);
}

void Deadlines::arm(Clock::time_point at) {
  armed_for_ = at;
  timer_.expires_at(at);
  timer_.async_wait([this](boost::system::error_code ec) {
    // Cancelled: armed again for an earlier deadline, or the context is ending.
    if (!ec) on_timer();
  });
}

void Deadlines::stop() {
  armed_for_ = Clock::time_point::max();
  timer_.cancel();
}

void Deadlines::on_timer() {
  armed_for_ = Clock::time_point::max();
  auto now = Clock::now();
  // Those due are taken off first, so that one set again while they are told (even for no
  // time at all) waits for the next turn instead of this one.
  List due;
  for (auto& queue : queues_) {
    auto end = queue.waiting.begin();
    while (end != queue.waiting.end() && end->at_ <= now) ++end;
    due.splice(due.end(), queue.waiting, queue.waiting.begin(), end);
  }
  while (!due.empty()) {
    auto& deadline = due.front();
    due.pop_front();
    deadline.on_passed_();
  }
  auto next = Clock::time_point::max();
  for (auto& queue : queues_) {
    if (!queue.waiting.empty()) next = std::min(next, queue.waiting.front().at_);
  }
  if (next < armed_for_) arm(next);
}

}  // namespace pwa::server
