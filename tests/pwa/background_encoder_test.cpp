// The thread that makes kept forms: one job per key at a time, in order, and a job that fails
// stops nothing. The jobs here hold the thread on a latch, so nothing depends on timing.

#include "pwa/server/encoding/background_encoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pwa::server::BackgroundEncoder;

TEST(BackgroundEncoder, WorksOnAKeyOnceWhileItsJobWaitsOrRuns) {
  BackgroundEncoder encoder;
  std::promise<void> release;
  std::promise<void> started;
  std::vector<std::string> ran;  // written by the encoder's thread alone until wait_idle
  ASSERT_TRUE(encoder.submit("running", [&, gate = release.get_future().share()] {
    started.set_value();
    gate.wait();
    ran.emplace_back("running");
  }));
  started.get_future().wait();
  EXPECT_FALSE(encoder.submit("running", [&] { ran.emplace_back("running again"); }));
  EXPECT_TRUE(encoder.submit("a", [&] { ran.emplace_back("a"); }));
  EXPECT_FALSE(encoder.submit("a", [&] { ran.emplace_back("a again"); }));
  EXPECT_TRUE(encoder.submit("b", [&] { throw std::runtime_error("out of memory"); }));
  EXPECT_TRUE(encoder.submit("c", [&] { ran.emplace_back("c"); }));
  release.set_value();
  encoder.wait_idle();
  EXPECT_EQ(ran, (std::vector<std::string>{"running", "a", "c"}));
  EXPECT_EQ(encoder.finished(), 3u) << "the job that threw counts as not done";

  // Done, a key may be worked on again: its answer may have been released meanwhile.
  EXPECT_TRUE(encoder.submit("a", [&] { ran.emplace_back("a later"); }));
  encoder.wait_idle();
  EXPECT_EQ(ran.back(), "a later");
}

// A stopping server does not wait for the slowest encoding: the encoder goes at once, its job
// ends later on its own, and what waited behind it never runs.
TEST(BackgroundEncoder, GoesWithoutWaitingForTheJobThatRuns) {
  auto release = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<std::promise<void>>();
  auto later_ran = std::make_shared<bool>(false);
  auto encoder = std::make_unique<BackgroundEncoder>();
  std::promise<void> started;
  ASSERT_TRUE(encoder->submit("slow", [&started, release, ended] {
    started.set_value();
    release->get_future().wait();
    ended->set_value();
  }));
  ASSERT_TRUE(encoder->submit("later", [later_ran] { *later_ran = true; }));
  started.get_future().wait();

  auto gone = std::async(std::launch::async, [&] { encoder.reset(); });
  bool went_at_once = gone.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  release->set_value();  // lets a waiting encoder go too, so that a failure cannot hang
  EXPECT_TRUE(went_at_once) << "the encoder waited for its job";
  ended->get_future().wait();
  gone.wait();
  EXPECT_FALSE(*later_ran);
}

TEST(BackgroundEncoder, IsIdleWithoutAJob) {
  BackgroundEncoder encoder;
  encoder.wait_idle();
  EXPECT_EQ(encoder.finished(), 0u);
}

}  // namespace
