// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tray/tray_state.h"

namespace corvella {

inline constexpr const char* kTrayIconId = "main-tray";
inline constexpr const char* kTrayMenuOpenEvent = "tray-menu-open";
inline constexpr const char* kTrayStopRequestEvent = "tray-stop-request";
// Start watching with the saved settings, or resume a pause.
inline constexpr const char* kTrayStartRequestEvent = "tray-start-request";
// Pause watching; the payload {"until": ms since 1970} says until when.
inline constexpr const char* kTrayPauseRequestEvent = "tray-pause-request";

// The tray menu for a status, top to bottom. Pure: the same status and time always give the same
// menu. `now_ms` only places the end of a pause ("until 14:05", "until tomorrow 08:00").
[[nodiscard]] platform::Menu build_tray_menu(const TrayStatus& status, std::int64_t now_ms = wall_clock_ms());
[[nodiscard]] std::string tray_tooltip(std::string_view product_name, const TrayStatus& status,
                                       std::int64_t now_ms = wall_clock_ms());

}  // namespace corvella
