// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "bridge/command_registry.h"
#include "platform/platform.h"
#include "tray/tray_state.h"

namespace corvella {

// `state` is read when the command runs: the setup step registers it after the commands exist.
using TrayStateSlot = std::function<std::shared_ptr<TrayState>()>;

// Told every status the page sends, after it is stored.
using TrayStatusHook = std::function<void(const TrayStatus& status)>;

// update_tray_menu {watching, sessionCount, signedIn, problem?, waitingForNetwork?, canStart?,
// pausedUntil?}.
void register_tray_commands(bridge::CommandRegistry& registry, const TrayStateSlot& state,
                            const std::shared_ptr<platform::Platform>& platform,
                            TrayStatusHook on_status = {});

}  // namespace corvella
