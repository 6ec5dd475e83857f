// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "bridge/command_registry.h"
#include "bridge/event_bus.h"
#include "heartbeat/heartbeat.h"

namespace corvella {

inline constexpr const char* kWatchHeartbeatEvent = "watch-heartbeat";

// `state` is read when a command runs: the setup step registers it after the commands exist.
using HeartbeatStateSlot = std::function<std::shared_ptr<WatchHeartbeatState>()>;

void register_heartbeat_commands(bridge::CommandRegistry& registry, const HeartbeatStateSlot& state,
                                 const std::shared_ptr<const bridge::EventBus>& events,
                                 const std::shared_ptr<platform::Platform>& platform);

}  // namespace corvella
