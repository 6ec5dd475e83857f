// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::platform::gtk {

// The private script world that holds the message handler. Page scripts run in the default world
// and cannot see it; frames never get the relay, so only our own top-level page reaches the core.
inline constexpr const char* kBridgeWorld = "corvella-bridge";
inline constexpr const char* kBridgeHandler = "corvella";

// Main world, top frame, document start: the page's handle on the core.
extern const std::string_view kPageHandleScript;
// Private world, top frame, document start: relays the handle's calls to the message handler and
// the core's events back to the handle, as JSON text inside DOM events.
extern const std::string_view kRelayScript;

}  // namespace corvella::platform::gtk
