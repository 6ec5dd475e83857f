// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/event_bus.h"
#include "platform/platform.h"

namespace corvella::services {

inline constexpr const char* kNetworkChangedEvent = "network-changed";

// Tells the main window each change of connectivity, so that waiting work can resume at once.
void forward_network_changes(const std::shared_ptr<platform::Platform>& platform,
                             const std::shared_ptr<const bridge::EventBus>& events);

}  // namespace corvella::services
