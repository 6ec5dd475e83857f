// SPDX-License-Identifier: MIT
// Window operations and window events on GTK windows, in logical pixels.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/platform.h"

namespace corvella::platform::gtk {

[[nodiscard]] Size inner_size(GtkWindow* window);
[[nodiscard]] Size outer_size(GtkWindow* window);
void set_size(GtkWindow* window, Size size);
// The work area of the monitor showing most of the window (the primary one before it is shown).
[[nodiscard]] Rect work_area(GtkWindow* window);

// Calls `sink` on every change of focus, size and place, for as long as the window lives.
void watch_window_events(GtkWindow* window, std::function<void(const WindowEvent&)> sink);

}  // namespace corvella::platform::gtk
