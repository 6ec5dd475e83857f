// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace corvella {
namespace {

using std::chrono::milliseconds;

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

// Beats on the fake platform's main thread, whose clock moves only when the test says so.
class HeartbeatTest : public ::testing::Test {
 protected:
  void start(std::int64_t interval_ms) {
    start_watch_heartbeat(state, fake, milliseconds(interval_ms), [this] { ++beats; });
  }

  platform::FakePlatform fake;
  std::shared_ptr<WatchHeartbeatState> state = std::make_shared<WatchHeartbeatState>();
  int beats = 0;
};

TEST_F(HeartbeatTest, BeatsAtOnceThenEveryInterval) {
  start(5000);
  fake.run_pending();
  EXPECT_EQ(beats, 1);
  fake.advance(milliseconds(4999));
  EXPECT_EQ(beats, 1);
  fake.advance(milliseconds(1));
  EXPECT_EQ(beats, 2);
  fake.advance(milliseconds(5000));
  EXPECT_EQ(beats, 3);
  EXPECT_TRUE(state->running);
  EXPECT_EQ(fake.timers_waiting(), 1U);
}

TEST_F(HeartbeatTest, StopRightAfterStartGivesNoBeatAtAll) {
  start(2000);
  stop_watch_heartbeat(*state);
  fake.advance(milliseconds(10000));
  EXPECT_EQ(beats, 0);
  EXPECT_FALSE(state->running);
  EXPECT_EQ(fake.timers_waiting(), 0U);
}

TEST_F(HeartbeatTest, RestartReplacesTheHeartbeatAndKeepsTheNewInterval) {
  start(5000);
  fake.advance(milliseconds(1000));
  start(2001);  // t = 1000
  fake.run_pending();
  EXPECT_EQ(beats, 2);  // one at once from each start
  fake.advance(milliseconds(2001));
  EXPECT_EQ(beats, 3);
  fake.advance(milliseconds(2999));  // t = 6001: the first heartbeat's time, which must stay silent
  EXPECT_EQ(beats, 4);               // only the new one's second interval (t = 5002)
  fake.advance(milliseconds(1003));
  EXPECT_EQ(beats, 5);
  EXPECT_EQ(fake.timers_waiting(), 1U);
}

TEST_F(HeartbeatTest, StopThenStartWithinOneIntervalLeavesOnlyTheNewHeartbeat) {
  start(5000);
  fake.run_pending();
  stop_watch_heartbeat(*state);
  EXPECT_FALSE(state->running);
  start(5000);
  fake.run_pending();
  EXPECT_EQ(beats, 2);
  fake.advance(milliseconds(5000));
  EXPECT_EQ(beats, 3);
}

TEST_F(HeartbeatTest, ManyStartsAndStopsLeaveAtMostOneBeatWaiting) {
  for (int i = 0; i < 1000; ++i) {
    start(3'600'000);
    if (i % 2 == 0) stop_watch_heartbeat(*state);  // stop/start and restart without a stop alike
    ASSERT_LE(fake.timers_waiting(), 1U) << "after cycle " << i;
  }
  stop_watch_heartbeat(*state);
  EXPECT_EQ(fake.timers_waiting(), 0U);
}

TEST_F(HeartbeatTest, DroppingTheStateCancelsTheWaitingBeat) {
  start(2000);
  fake.run_pending();
  state.reset();
  fake.advance(milliseconds(10000));
  EXPECT_EQ(beats, 1);
  EXPECT_EQ(fake.timers_waiting(), 0U);
}

TEST(HeartbeatStateTest, StopWithoutStartOnlyMovesTheGeneration) {
  WatchHeartbeatState state;
  stop_watch_heartbeat(state);
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.generation, 1U);
}

}  // namespace
}  // namespace corvella
