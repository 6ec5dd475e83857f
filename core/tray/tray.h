// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "bridge/event_bus.h"
#include "platform/platform.h"
#include "tray/tray_state.h"

namespace corvella {

// What the tray's handlers reach. The platform keeps the handlers for its whole life, so they hold
// it and the event bus weakly rather than owning them in a cycle.
struct TrayWiring {
  std::weak_ptr<platform::Platform> platform;
  std::weak_ptr<const bridge::EventBus> events;
  std::shared_ptr<TrayState> state;
};

// The tray image built into the program.
[[nodiscard]] std::span<const std::uint8_t> tray_icon_png();

// Creates the tray icon with the menu of the start status. `png` is the tray image; when it cannot
// be decoded the `fallback_rgba` square icon (`fallback_side` pixels wide) stands in.
Status create_tray(const TrayWiring& wiring, std::span<const std::uint8_t> png,
                   std::span<const std::uint8_t> fallback_rgba, int fallback_side);

// Replaces the icon's menu and tooltip with those of `status`.
Status refresh_tray(platform::Platform& platform, const TrayStatus& status);

// The icon was clicked (the menu is about to open).
void handle_tray_open(const TrayWiring& wiring);
// A menu entry was chosen.
void handle_tray_menu(const TrayWiring& wiring, std::string_view id);

}  // namespace corvella
