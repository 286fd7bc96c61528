#pragma once

// The deadlines of one thread's connections, kept without a kernel timer each. Deadlines set
// with the same duration end in the order they were set, so each duration keeps a list in that
// order and one timer waits for the earliest of the lists' heads. Setting a deadline moves it
// to the back of its list; the timer is armed again only when it fires, or when a deadline
// ends before the one it waits for, which happens once per duration rather than once per
// connection. A deadline whose connection ended leaves the timer waiting for nothing: it fires
// once for nothing and waits for the next head. Used on the thread of its context only.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/intrusive/list.hpp>
#include <chrono>
#include <deque>
#include <functional>

namespace pwa::server {

class Deadlines;

using DeadlineHook =
    boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

// One connection's deadline: at most one at a time, set anew for each thing it waits for.
// Gone with its owner, it is off its list.
class Deadline : public DeadlineHook {
 public:
  Deadline(Deadlines& deadlines, std::function<void()> on_passed)
      : deadlines_(deadlines), on_passed_(std::move(on_passed)) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Replaces the deadline with one `duration` from now; `on_passed` runs then, unless the
  // deadline is set again or cancelled first.
  void expires_after(std::chrono::milliseconds duration);
  void cancel() { unlink(); }
  bool armed() const { return is_linked(); }

 private:
  friend class Deadlines;
  Deadlines& deadlines_;
  std::function<void()> on_passed_;
  std::chrono::steady_clock::time_point at_;
};

class Deadlines {
 public:
  explicit Deadlines(boost::asio::io_context& io) : timer_(io) {}
  Deadlines(const Deadlines&) = delete;
  Deadlines& operator=(const Deadlines&) = delete;

  // Lets the context end: the timer stops waiting, as it would for a deadline that passed. For
  // when no connection is left; one set later arms it again.
  void stop();

 private:
  friend class Deadline;
  using Clock = std::chrono::steady_clock;
  using List = boost::intrusive::list<Deadline, boost::intrusive::constant_time_size<false>>;
  struct Queue {
    std::chrono::milliseconds duration;
    List waiting;  // in the order they end
  };

  void add(Deadline& deadline, std::chrono::milliseconds duration);
  void arm(Clock::time_point at);
  void on_timer();

  std::deque<Queue> queues_;  // one for each duration in use; a server has two or three
  boost::asio::steady_timer timer_;
  Clock::time_point armed_for_ = Clock::time_point::max();
};

}  // namespace pwa::server
