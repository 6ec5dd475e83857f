// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "bridge/event_bus.h"
#include "platform/platform.h"

namespace corvella::services {

inline constexpr const char* kWindowFocusChangedEvent = "window-focus-changed";
inline constexpr const char* kWindowResizedEvent = "window-resized";
inline constexpr const char* kWindowMovedEvent = "window-moved";

// Operations on the calling window ("window.*"), in logical pixels, and its focus, size and place
// events.
// Only the main window may call anything, so the calling window is always the main window.
// "window.clearSiteData" forgets what the web engine keeps for the pages (storage, cookies,
// caches), in memory and on disk, and answers once it is gone.
void register_window_service(bridge::CommandRegistry& registry,
                             const std::shared_ptr<platform::Platform>& platform,
                             const std::shared_ptr<const bridge::EventBus>& events);

}  // namespace corvella::services
