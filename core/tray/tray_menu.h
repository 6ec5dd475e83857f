// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/platform.h"
#include "tray/tray_state.h"

namespace corvella {

inline constexpr const char* kTrayIconId = "main-tray";
inline constexpr const char* kTrayMenuOpenEvent = "tray-menu-open";
inline constexpr const char* kTrayStopRequestEvent = "tray-stop-request";

// The tray menu for a status, top to bottom. Pure: the same status always gives the same menu.
[[nodiscard]] platform::Menu build_tray_menu(const TrayStatus& status);
[[nodiscard]] std::string tray_tooltip(const TrayStatus& status);

}  // namespace corvella
