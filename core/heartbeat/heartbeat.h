// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "util/clock.h"

namespace corvella {

// Shared by the two commands; registered once at setup, never replaced. The heartbeat thread does
// not hold it, so dropping the last reference stops and joins the thread.
struct WatchHeartbeatState {
  std::atomic<bool> running{false};
  // Raised on every start and stop.
  std::atomic<std::uint64_t> generation{0};
  std::mutex mutex;     // guards `thread`: start and stop may come from any thread
  std::jthread thread;  // the one heartbeat thread, or none
};

inline constexpr std::chrono::milliseconds kDefaultHeartbeatInterval{10000};
inline constexpr std::chrono::milliseconds kMinimumHeartbeatInterval{2000};

// The interval a start uses: absent means the default, anything up to the floor means the floor.
[[nodiscard]] std::chrono::milliseconds heartbeat_interval(std::optional<std::uint64_t> interval_ms);

// Emits one "watch-heartbeat"; called from the heartbeat thread and must be safe there.
using BeatFn = std::function<void()>;

// Starts a thread that beats at once and then every interval until stopped. An earlier thread is
// woken and joined first, so at most one heartbeat thread exists at any time.
void start_watch_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state,
                           std::chrono::milliseconds interval, std::shared_ptr<SleepClock> clock,
                           BeatFn beat);

// Wakes and joins the heartbeat thread; it gives no beat after this returns.
void stop_watch_heartbeat(WatchHeartbeatState& state);

}  // namespace corvella
