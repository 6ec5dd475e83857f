// SPDX-License-Identifier: MIT
#include "platform/gtk/color_scheme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvella::platform::gtk {
namespace {

// One row: what labels it; portal is the portal's color-scheme value, or nullopt when there is no
// portal; theme and gtk_prefers_dark are the GTK inputs; dark is the expected result.
struct Case {
  const char* what;
  std::optional<std::uint32_t> portal;
  std::string_view theme;
  bool gtk_prefers_dark;
  bool dark;
};

class PrefersDark : public ::testing::TestWithParam<Case> {};

// As the row labels show, portal value 1 forces dark and 2 forces light, overriding both GTK
// inputs. 0 and unknown values such as 7 fall through to the GTK theme and preference.
TEST_P(PrefersDark, FollowsThePortalThenGtk) {
  const Case& c = GetParam();
  const DesktopAppearance appearance{
      .portal_color_scheme = c.portal, .gtk_theme_name = c.theme, .gtk_prefers_dark = c.gtk_prefers_dark};
  EXPECT_EQ(prefers_dark(appearance), c.dark) << c.what;
}

// Without a portal decision, dark follows a theme name ending in "-dark" in any case, the ":dark"
// variant spelling, or GTK's preference. "Darkroom", an empty name and the bare word "dark" stay
// light.
INSTANTIATE_TEST_SUITE_P(
    Desktops, PrefersDark,
    ::testing::Values(
        Case{"portal dark over a light theme", 1, "Adwaita", false, true},
        Case{"portal light over a dark theme name", 2, "Adwaita-dark", false, false},
        Case{"portal light over GTK's dark preference", 2, "Adwaita", true, false},
        Case{"portal without preference leaves it to the theme", 0, "Adwaita-dark", false, true},
        Case{"portal without preference, light theme", 0, "Adwaita", false, false},
        Case{"a value the portal may add later is no preference", 7, "Adwaita", true, true},
        Case{"no portal, dark theme name", std::nullopt, "Yaru-dark", false, true},
        Case{"no portal, theme name in capitals", std::nullopt, "Arc-Dark", false, true},
        Case{"no portal, GTK's variant spelling", std::nullopt, "Adwaita:dark", false, true},
        Case{"no portal, GTK's dark preference", std::nullopt, "Adwaita", true, true},
        Case{"no portal, light theme", std::nullopt, "Adwaita", false, false},
        Case{"no portal, dark inside the name is not a dark variant", std::nullopt, "Darkroom", false, false},
        Case{"no portal, no theme name", std::nullopt, "", false, false},
        Case{"no portal, the bare word", std::nullopt, "dark", false, false}));

}  // namespace
}  // namespace corvella::platform::gtk
