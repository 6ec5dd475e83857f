// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/platform.h"

namespace corvella {

// Shared by the two commands; registered once at setup, never replaced. The waiting beat holds it
// weakly, so dropping the last reference cancels the beat.
struct WatchHeartbeatState {
  std::atomic<bool> running{false};
  // Raised on every start and stop.
  std::atomic<std::uint64_t> generation{0};
  std::mutex mutex;                 // guards `next`; start and stop may come from any thread
  platform::DelayedTask next_beat;  // the one beat waiting on the main thread, or none
};

inline constexpr std::chrono::milliseconds kDefaultHeartbeatInterval{10000};
inline constexpr std::chrono::milliseconds kMinimumHeartbeatInterval{2000};

// The interval a start uses: absent means the default, anything up to the floor means the floor.
[[nodiscard]] std::chrono::milliseconds heartbeat_interval(std::optional<std::uint64_t> interval_ms);

// Emits one "watch-heartbeat"; runs on the main thread.
using BeatFn = std::function<void()>;

// Beats on the main thread at once and then every interval until stopped. An earlier heartbeat is
// cancelled first, so at most one beat waits at any time.
void start_watch_heartbeat(const std::shared_ptr<WatchHeartbeatState>& state, platform::Platform& platform,
                           std::chrono::milliseconds interval, BeatFn beat);

// Cancels the waiting beat; no beat comes after this returns.
void stop_watch_heartbeat(WatchHeartbeatState& state);

}  // namespace corvella
