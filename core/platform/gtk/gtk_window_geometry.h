// SPDX-License-Identifier: MIT
// Where a GTK window sits on the screen, in logical pixels.
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// The top-left corner of the window's frame; the origin where the windowing system does not say.
[[nodiscard]] Point frame_position(GtkWindow* window);
// Places the frame's top-left corner; a request the windowing system may ignore.
void move_frame(GtkWindow* window, Point position);

}  // namespace corvella::platform::gtk
