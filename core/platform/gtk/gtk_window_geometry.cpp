// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_window_geometry.h"

namespace corvella::platform::gtk {

// With the default north-west gravity GTK reads and sets the frame's corner, so a place read
// and written back stays where it was.
Point frame_position(GtkWindow* window) {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  return {x, y};
}

void move_frame(GtkWindow* window, Point position) {
  gtk_window_move(window, position.x, position.y);
}

}  // namespace corvella::platform::gtk
