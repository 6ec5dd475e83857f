// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_window_ops.h"

#include <algorithm>
#include <memory>

#include "platform/gtk/gtk_window_geometry.h"

namespace corvella::platform::gtk {

namespace {

// Shared by the three signal handlers; the last size and position let on_configure report only
// what changed, and the window frees this at finalization.
struct EventWatch {
  std::function<void(const WindowEvent&)> sink;
  Size last_size;
  Point last_position;
};

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* watch = static_cast<EventWatch*>(data);
  // Every move and resize configures the window; only what changed is news.
  const Size size = inner_size(GTK_WINDOW(widget));
  // A pure move leaves the inner size equal, so only a moved event goes out.
  if (size != watch->last_size) {
    watch->last_size = size;
    watch->sink(WindowEvent{WindowEvent::Kind::resized, false, size, {}});
  }
  const Point position = frame_position(GTK_WINDOW(widget));
  if (position != watch->last_position) {
    watch->last_position = position;
    watch->sink(WindowEvent{WindowEvent::Kind::moved, false, {}, position});
  }
  // FALSE lets GTK's default handling and any other handlers still see the event.
  return FALSE;
}

// The event's flag is true on focus in and false on focus out.
gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<EventWatch*>(data)->sink(WindowEvent{WindowEvent::Kind::focus_changed, true, {}, {}});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<EventWatch*>(data)->sink(WindowEvent{WindowEvent::Kind::focus_changed, false, {}, {}});
  return FALSE;
}

}  // namespace

Size inner_size(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

Size outer_size(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return inner_size(window);
  // The frame is the window manager's decoration around the content; without one they are equal.
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  const Size inner = inner_size(window);
  // The maximum keeps the result no smaller than the content: a reported frame of 0×0 with content
  // 800×600 gives 800×600.
  return {std::max(frame.width, inner.width), std::max(frame.height, inner.height)};
}

void set_size(GtkWindow* window, Size size) {
  gtk_window_resize(window, size.width, size.height);
}

// Looks at the window's own monitor, then the primary one, then the first; with no monitor at all
// the result is an empty Rect.
Rect work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

void watch_window_events(GtkWindow* window, std::function<void(const WindowEvent&)> sink) {
  auto watch = std::make_unique<EventWatch>();
  watch->sink = std::move(sink);
  // Seeded from the current state, so the first configure event reports only a real change.
  watch->last_size = inner_size(window);
  watch->last_position = frame_position(window);
  auto* data = watch.get();
  // The window owns the watch from here on and frees it when it is finalized.
  g_object_set_data_full(G_OBJECT(window), "corvella-event-watch", watch.release(),
                         [](gpointer watched) { delete static_cast<EventWatch*>(watched); });
  // The raw pointer stays valid for these handlers as long as the window lives, since the window
  // frees the watch only when it is finalized.
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), data);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), data);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), data);
}

}  // namespace corvella::platform::gtk
