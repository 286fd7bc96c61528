// The per-thread deadlines that stand in for a kernel timer per connection: each passes no
// earlier than it was set for, in the order of their times whatever their durations, and
// one set again, cancelled or gone is not told.

#include "pwa/server/http/deadlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pwa::server;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Passed {
  std::string name;
  Clock::duration after;  // from the start of the test
};

class DeadlinesTest : public testing::Test {
 protected:
  std::unique_ptr<Deadline> make(const std::string& name) {
    return std::make_unique<Deadline>(deadlines_, [this, name] {
      passed_.push_back({name, Clock::now() - start_});
    });
  }
  // Runs the context until nothing waits any more: a timer left waiting would hang the test.
  void run() { io_.run_for(5s); }

  boost::asio::io_context io_{1};
  Deadlines deadlines_{io_};
  Clock::time_point start_ = Clock::now();
  std::vector<Passed> passed_;
};

TEST_F(DeadlinesTest, PassInTheOrderOfTheirTimesAndNoEarlier) {
  auto header = make("header 60");
  auto idle = make("idle 120");
  auto later_header = make("header 60 set second");
  auto shorter = make("short 20");
  // Each one's time, as the test saw it when setting it: a busy machine may let tens of
  // milliseconds go by between two lines, and the order owed is that of the times.
  struct Set {
    std::string name;
    Clock::time_point due;
  };
  std::vector<Set> set;
  auto expire = [&](Deadline& deadline, const std::string& name, std::chrono::milliseconds in) {
    auto before = Clock::now();
    deadline.expires_after(in);
    set.push_back({name, before + in});
  };
  expire(*idle, "idle 120", 120ms);
  expire(*header, "header 60", 60ms);
  expire(*later_header, "header 60 set second", 60ms);
  expire(*shorter, "short 20", 20ms);  // ends before the deadline the timer waits for
  run();
  std::stable_sort(set.begin(), set.end(),
                   [](const Set& a, const Set& b) { return a.due < b.due; });
  ASSERT_EQ(passed_.size(), 4u);
  for (std::size_t i = 0; i < set.size(); ++i) {
    EXPECT_EQ(passed_[i].name, set[i].name) << i;
    EXPECT_GE(start_ + passed_[i].after, set[i].due) << set[i].name << " passed early";
  }
  EXPECT_FALSE(idle->armed());
}

TEST_F(DeadlinesTest, OneSetAgainCancelledOrGoneIsNotTold) {
  auto postponed = make("postponed");
  auto cancelled = make("cancelled");
  auto gone = make("gone");
  auto last = make("last");
  // Sets the first one again from inside the context, however late the machine lets it run:
  // even past the first one's time, it is set again before it could be told.
  Clock::duration postponed_at{};
  Deadline postpone(deadlines_, [&] {
    postponed_at = Clock::now() - start_;
    postponed->expires_after(40ms);
  });
  postpone.expires_after(10ms);
  postponed->expires_after(40ms);
  cancelled->expires_after(40ms);
  gone->expires_after(5ms);  // the head the timer waits for, then gone
  last->expires_after(40ms);
  cancelled->cancel();
  gone.reset();
  run();
  ASSERT_EQ(passed_.size(), 2u);
  EXPECT_EQ(passed_[0].name, "last");
  EXPECT_EQ(passed_[1].name, "postponed");
  EXPECT_GE(passed_[1].after, postponed_at + 40ms);
}

// A connection whose deadline passes often sets the next at once (the 503 after a handler's
// silence is sent with a deadline of its own); that one waits its full time, even if zero.
TEST_F(DeadlinesTest, OneSetAgainWhenToldWaitsForItsNextTime) {
  int told = 0;
  Deadline again(deadlines_, [&] {
    if (++told < 3) again.expires_after(told == 1 ? 0ms : 10ms);
  });
  again.expires_after(10ms);
  run();
  EXPECT_EQ(told, 3);
  EXPECT_GE(Clock::now() - start_, 20ms);
}

TEST_F(DeadlinesTest, StopLetsTheContextEndWithDeadlinesAhead) {
  auto far = make("far");
  far->expires_after(60s);
  deadlines_.stop();
  far->cancel();
  auto started = Clock::now();
  io_.run_for(10s);
  EXPECT_LT(Clock::now() - started, 5s) << "the timer still waited";
  EXPECT_TRUE(passed_.empty());
}

}  // namespace
