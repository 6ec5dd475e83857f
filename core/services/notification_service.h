// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "platform/platform.h"

namespace corvella::services {

// Desktop notifications ("notification.*"). Linux asks no permission, so it is always granted.
void register_notification_service(bridge::CommandRegistry& registry,
                                   const std::shared_ptr<platform::Platform>& platform);

}  // namespace corvella::services
