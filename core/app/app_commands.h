// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "app/app_identity.h"
#include "bridge/command_registry.h"
#include "bridge/event_bus.h"

namespace corvella {

// Application information ("app.*") and the page's own events ("event.*").
void register_app_services(bridge::CommandRegistry& registry, const AppIdentity& identity,
                           const std::shared_ptr<const bridge::EventBus>& events);

}  // namespace corvella
