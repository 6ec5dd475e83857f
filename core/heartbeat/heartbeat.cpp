// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat.h"

#include <algorithm>

namespace corvella {

namespace {
// Far beyond any useful interval, and small enough that a deadline of now + it cannot overflow.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;  // about 35 years

struct Beat {
  std::weak_ptr<WatchHeartbeatState> state;
  platform::Platform* platform;  // runs the beat, so it outlives it
  std::chrono::milliseconds interval;
  BeatFn beat;
  std::uint64_t generation;
};

// Caller holds state.mutex.
void schedule(WatchHeartbeatState& state, std::chrono::milliseconds delay, std::shared_ptr<const Beat> beat) {
  platform::Platform& platform = *beat->platform;
  state.next_beat = platform.run_on_main_after(delay, [beat = std::move(beat)] {
    auto live = beat->state.lock();
    if (!live) return;
    // The beat is given under the lock, so a stop that returns has seen the last one.
    const std::lock_guard lock(live->mutex);
    if (live->generation != beat->generation) return;
    beat->beat();
    schedule(*live, beat->interval, beat);
  });
}
}  // namespace

std::chrono::milliseconds heartbeat_interval(std::optional<std::uint64_t> interval_ms) {
  if (!interval_ms) return kDefaultHeartbeatInterval;
  const auto floor = static_cast<std::uint64_t>(kMinimumHeartbeatInterval.count());
  if (*interval_ms <= floor) return kMinimumHeartbeatInterval;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(*interval_ms, kLongestWaitMs)));
}

void start_watch_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state, platform::Platform& platform,
                           std::chrono::milliseconds interval, BeatFn beat) {
  const std::lock_guard lock(state->mutex);
  state->next_beat.cancel();
  const std::uint64_t generation = ++state->generation;
  state->running = true;
  schedule(*state, std::chrono::milliseconds(0),
           std::make_shared<const Beat>(Beat{state, &platform, interval, std::move(beat), generation}));
}

void stop_watch_heartbeat(WatchHeartbeatState& state) {
  const std::lock_guard lock(state.mutex);
  state.running = false;
  ++state.generation;
  state.next_beat.cancel();
}

}  // namespace corvella
