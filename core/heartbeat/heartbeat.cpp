// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace corvella {

namespace {
// Far beyond any useful interval, and small enough that steady_clock::now() + it cannot overflow.
constexpr std::uint64_t kLongestSleepMs = std::uint64_t{1} << 40;  // about 35 years

void run_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state, std::uint64_t my_generation,
                   std::chrono::milliseconds interval, SleepClock& clock, const BeatFn& beat) {
  beat();
  if (!state->running) return;
  for (;;) {
    if (state->generation != my_generation) return;
    clock.sleep_for(interval);
    if (!state->running || state->generation != my_generation) return;
    beat();
    if (!state->running) return;
  }
}
}  // namespace

std::chrono::milliseconds heartbeat_interval(std::optional<std::uint64_t> interval_ms) {
  if (!interval_ms) return kDefaultHeartbeatInterval;
  const auto floor = static_cast<std::uint64_t>(kMinimumHeartbeatInterval.count());
  if (*interval_ms <= floor) return kMinimumHeartbeatInterval;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(*interval_ms, kLongestSleepMs)));
}

void start_watch_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state,
                           std::chrono::milliseconds interval, std::shared_ptr<SleepClock> clock,
                           BeatFn beat) {
  const std::uint64_t my_generation = ++state->generation;
  state->running = true;
  try {
    std::thread([state, my_generation, interval, clock = std::move(clock), beat = std::move(beat)] {
      run_heartbeat(state, my_generation, interval, *clock, beat);
    }).detach();
  } catch (const std::system_error& error) {
    // Without its thread the watch loop would silently never run; there is no sound way on.
    std::fprintf(stderr, "heartbeat thread could not be started: %s\n", error.what());
    std::abort();
  }
}

void stop_watch_heartbeat(WatchHeartbeatState& state) {
  state.running = false;
  ++state.generation;
}

}  // namespace corvella
