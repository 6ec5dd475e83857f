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

void run_heartbeat(const std::stop_token& stop, std::chrono::milliseconds interval, SleepClock& clock,
                   const BeatFn& beat) {
  beat();
  while (clock.sleep_unless_stopped(interval, stop)) beat();
}

// Caller holds state.mutex.
void end_thread(WatchHeartbeatState& state) {
  if (!state.thread.joinable()) return;
  state.thread.request_stop();
  state.thread.join();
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
  const std::lock_guard lock(state->mutex);
  end_thread(*state);
  ++state->generation;
  state->running = true;
  try {
    state->thread =
        std::jthread([interval, clock = std::move(clock), beat = std::move(beat)](
                         const std::stop_token& stop) { run_heartbeat(stop, interval, *clock, beat); });
  } catch (const std::system_error& error) {
    // Without its thread the watch loop would silently never run; there is no sound way on.
    std::fprintf(stderr, "heartbeat thread could not be started: %s\n", error.what());
    std::abort();
  }
}

void stop_watch_heartbeat(WatchHeartbeatState& state) {
  const std::lock_guard lock(state.mutex);
  state.running = false;
  ++state.generation;
  end_thread(state);
}

}  // namespace corvella
