// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tray/tray_state.h"

namespace corvella {

enum class TrayIconState { signed_out, stopped, watching, problem };

// What the glyph shows for a status. Pure.
[[nodiscard]] TrayIconState tray_icon_state(const TrayStatus& status);
// The symbolic icon's name in the installed icon theme.
[[nodiscard]] std::string tray_icon_name(TrayIconState state);
// The built-in image of a state (PNG), for when the theme has no such icon.
[[nodiscard]] std::span<const std::uint8_t> tray_icon_png(TrayIconState state);

}  // namespace corvella
