// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/manual_clock.h"

namespace corvella {
namespace {

using std::chrono::milliseconds;
using testing::BeatCounter;
using testing::ManualClock;

struct IntervalCase {
  std::optional<std::uint64_t> given;
  std::int64_t expected_ms;
};

class HeartbeatIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(HeartbeatIntervalTest, ClampsToTheFloorAndDefaultsWhenAbsent) {
  EXPECT_EQ(heartbeat_interval(GetParam().given).count(), GetParam().expected_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeartbeatIntervalTest,
    ::testing::Values(IntervalCase{std::nullopt, 10000}, IntervalCase{0, 2000}, IntervalCase{1000, 2000},
                      IntervalCase{2000, 2000}, IntervalCase{2001, 2001}, IntervalCase{5000, 5000},
                      IntervalCase{86'400'000, 86'400'000},
                      // Beyond any clock's range: must not overflow into a past deadline.
                      IntervalCase{UINT64_MAX, std::int64_t{1} << 40}));

// Real threads against a clock the test moves by hand. Each fixture releases its sleepers at the
// end, so no detached thread outlives the test asleep on a clock that is gone.
class HeartbeatThreadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_watch_heartbeat(*state);
    clock->release_all();
  }

  void start(std::int64_t interval_ms) {
    start_watch_heartbeat(state, milliseconds(interval_ms), clock, [beats = beats] { beats->beat(); });
  }

  // A negative check: give a thread that should stay quiet a moment in which it could misbehave.
  void expect_no_more_beats_than(std::size_t count) {
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(beats->count(), count);
  }

  std::shared_ptr<WatchHeartbeatState> state = std::make_shared<WatchHeartbeatState>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<BeatCounter> beats = std::make_shared<BeatCounter>();
};

TEST_F(HeartbeatThreadTest, BeatsAtOnceThenEveryInterval) {
  start(5000);
  ASSERT_TRUE(beats->await(1));
  ASSERT_TRUE(clock->await_sleeps(1));
  EXPECT_EQ(clock->requested().front(), milliseconds(5000));
  EXPECT_EQ(beats->count(), 1U);

  clock->advance(milliseconds(4999));
  expect_no_more_beats_than(1);
  clock->advance(milliseconds(1));
  ASSERT_TRUE(beats->await(2));
  ASSERT_TRUE(clock->await_sleeps(2));
  clock->advance(milliseconds(5000));
  ASSERT_TRUE(beats->await(3));
  EXPECT_TRUE(state->running);
}

TEST_F(HeartbeatThreadTest, StopRightAfterStartStillGivesTheImmediateBeatAndNothingMore) {
  start(2000);
  stop_watch_heartbeat(*state);
  ASSERT_TRUE(beats->await(1));
  clock->advance(milliseconds(2000));
  clock->advance(milliseconds(2000));
  expect_no_more_beats_than(1);
}

TEST_F(HeartbeatThreadTest, RestartReplacesTheThreadAndKeepsTheNewInterval) {
  start(5000);
  ASSERT_TRUE(clock->await_sleeps(1));
  start(2001);
  ASSERT_TRUE(beats->await(2));  // one immediate beat from each start
  ASSERT_TRUE(clock->await_sleeps(2));
  EXPECT_EQ(clock->requested()[1], milliseconds(2001));

  clock->advance(milliseconds(2001));  // the new thread's first interval
  ASSERT_TRUE(beats->await(3));
  ASSERT_TRUE(clock->await_sleeps(3));
  clock->advance(milliseconds(2999));  // t = 5000: the old thread wakes and must stay silent
  ASSERT_TRUE(beats->await(4));        // the new thread's second interval (t = 4002)
  ASSERT_TRUE(clock->await_sleeps(4));
  expect_no_more_beats_than(4);
  clock->advance(milliseconds(2001));
  ASSERT_TRUE(beats->await(5));
  ASSERT_TRUE(clock->await_sleeps(5));
  expect_no_more_beats_than(5);
}

TEST_F(HeartbeatThreadTest, StopThenStartWithinOneIntervalLeavesOnlyTheNewThread) {
  start(5000);
  ASSERT_TRUE(clock->await_sleeps(1));
  stop_watch_heartbeat(*state);
  EXPECT_FALSE(state->running);
  start(5000);
  ASSERT_TRUE(beats->await(2));
  ASSERT_TRUE(clock->await_sleeps(2));

  clock->advance(milliseconds(5000));  // both wake; only the new one may beat
  ASSERT_TRUE(beats->await(3));
  ASSERT_TRUE(clock->await_sleeps(3));
  expect_no_more_beats_than(3);
}

// Live threads of this process, as the kernel counts them.
std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A joined thread can stay listed for a moment while the system reaps it; one that was never
// woken stays for its whole hour. Waits up to a second for the count to come down to `limit`.
std::size_t thread_count_settling_to(std::size_t limit) {
  std::size_t count = thread_count();
  for (int i = 0; i < 100 && count > limit; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = thread_count();
  }
  return count;
}

// Real sleeps of an hour: a thread that is not woken on stop or restart would still be there.
TEST(HeartbeatLifetimeTest, ManyStartsAndStopsLeaveAtMostOneThread) {
  auto state = std::make_shared<WatchHeartbeatState>();
  auto clock = std::make_shared<SteadySleepClock>();
  const std::size_t before = thread_count();
  for (int i = 0; i < 1000; ++i) {
    start_watch_heartbeat(state, std::chrono::hours(1), clock, [] {});
    if (i % 2 == 0) stop_watch_heartbeat(*state);  // stop/start and restart without a stop alike
    const std::size_t count = thread_count_settling_to(before + 1);
    EXPECT_LE(count, before + 1) << "after cycle " << i;
    if (count > before + 1) break;
  }
  stop_watch_heartbeat(*state);
  EXPECT_EQ(thread_count_settling_to(before), before);
}

TEST(HeartbeatStateTest, StopWithoutStartOnlyMovesTheGeneration) {
  WatchHeartbeatState state;
  stop_watch_heartbeat(state);
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.generation, 1U);
}

}  // namespace
}  // namespace corvella
