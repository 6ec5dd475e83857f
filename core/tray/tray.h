// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "bridge/event_bus.h"
#include "platform/platform.h"
#include "tray/pause.h"
#include "tray/tray_state.h"

namespace corvella {

// What the tray's handlers reach. The platform keeps the handlers for its whole life, so they hold
// it and the event bus weakly rather than owning them in a cycle.
struct TrayWiring {
  std::weak_ptr<platform::Platform> platform;
  std::weak_ptr<const bridge::EventBus> events;
  std::shared_ptr<TrayState> state;
  // Test builds may shorten both pauses to this.
  std::optional<std::chrono::milliseconds> pause_length{};
  std::function<std::int64_t()> now_ms = wall_clock_ms;
};

// Creates the tray icon with the glyph and menu of the start status. A built-in glyph that cannot
// be decoded is replaced by the window icon.
Status create_tray(const TrayWiring& wiring);

// Replaces the icon's glyph, menu and tooltip with those of `status`.
Status refresh_tray(platform::Platform& platform, std::string_view product_name, const TrayStatus& status);

// The icon was clicked (the menu is about to open).
void handle_tray_open(const TrayWiring& wiring);
// A menu entry was chosen.
void handle_tray_menu(const TrayWiring& wiring, std::string_view id);

}  // namespace corvella
