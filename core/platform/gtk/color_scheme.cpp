// SPDX-License-Identifier: MIT
#include "platform/gtk/color_scheme.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace corvella::platform::gtk {
namespace {

// Any value other than these two, such as 0 or a number this code does not know, falls through to
// GTK's own settings.
constexpr std::uint32_t kPortalDark = 1;
constexpr std::uint32_t kPortalLight = 2;

// Compares only the last suffix.size() bytes, lowering both sides; the cast to unsigned char keeps
// bytes above 127 from reaching std::tolower as negative values.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

// Checked in order: portal, then GTK's prefer-dark flag, then the theme name. For example, portal
// 0, flag false and theme "Adwaita-Dark" gives true.
bool prefers_dark(const DesktopAppearance& appearance) {
  if (appearance.portal_color_scheme == kPortalDark) return true;
  if (appearance.portal_color_scheme == kPortalLight) return false;
  if (appearance.gtk_prefers_dark) return true;
  // "Adwaita-dark" as a theme name; "Adwaita:dark" is GTK's own spelling of a theme's variant.
  return ends_with_ignoring_case(appearance.gtk_theme_name, "-dark") ||
         ends_with_ignoring_case(appearance.gtk_theme_name, ":dark");
}

}  // namespace corvella::platform::gtk
