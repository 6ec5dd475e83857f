// SPDX-License-Identifier: MIT
// Whether the desktop asks for dark windows. Plain logic without GTK, so that it is tested on
// its own; gtk_color_scheme.cpp gathers the desktop's answers and applies the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvella::platform::gtk {

struct DesktopAppearance {
  // The settings portal's org.freedesktop.appearance color-scheme (0 no preference, 1 dark,
  // 2 light), when a portal answered.
  std::optional<std::uint32_t> portal_color_scheme;
  // GTK's own settings as the desktop set them, before the program touched them.
  std::string_view gtk_theme_name;
  bool gtk_prefers_dark = false;
};

// The portal decides when it states a preference; a portal without one (or with a value newer
// than this code) leaves the choice to GTK's theme, as on desktops that predate the portal.
[[nodiscard]] bool prefers_dark(const DesktopAppearance& appearance);

}  // namespace corvella::platform::gtk
