// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "heartbeat/clock.h"

namespace corvella {

// Shared by the two commands and every heartbeat thread; registered once at setup, never replaced.
struct WatchHeartbeatState {
  std::atomic<bool> running{false};
  // Raised on every start and stop; a thread lives only while it still holds the current value.
  std::atomic<std::uint64_t> generation{0};
};

inline constexpr std::chrono::milliseconds kDefaultHeartbeatInterval{10000};
inline constexpr std::chrono::milliseconds kMinimumHeartbeatInterval{2000};

// The interval a start uses: absent means the default, anything up to the floor means the floor.
[[nodiscard]] std::chrono::milliseconds heartbeat_interval(std::optional<std::uint64_t> interval_ms);

// Emits one "watch-heartbeat"; called from the heartbeat thread and must be safe there.
using BeatFn = std::function<void()>;

// Starts a detached thread that beats at once and then every interval until the generation moves
// on. An earlier thread is not touched: it ends by itself at its next check.
void start_watch_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state,
                           std::chrono::milliseconds interval, std::shared_ptr<SleepClock> clock,
                           BeatFn beat);

void stop_watch_heartbeat(WatchHeartbeatState& state);

}  // namespace corvella
