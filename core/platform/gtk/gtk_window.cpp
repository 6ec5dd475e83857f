// SPDX-License-Identifier: MIT
// A window: its web view, its toplevel, and what the user does to it.
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/bridge_scripts.h"
#include "platform/gtk/gtk_platform_impl.h"

namespace corvella::platform::gtk {

namespace {

GdkRGBA to_gdk(const Rgba& color) {
  return GdkRGBA{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

std::optional<WindowKey> window_key(const GdkEventKey* event) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (key == GDK_KEY_Escape && modifiers == 0) return WindowKey::escape;
  if (modifiers != GDK_CONTROL_MASK) return std::nullopt;
  if (key == GDK_KEY_w) return WindowKey::close;
  if (key == GDK_KEY_q) return WindowKey::quit;
  return std::nullopt;
}

}  // namespace

Status GtkPlatform::create_window(const WindowSettings& settings) {
  if (has_window(settings.label)) return fail_text("a window labelled " + settings.label + " already exists");
  auto record = std::make_unique<WindowRecord>();
  record->label = settings.label;
  record->bridge = settings.bridge;
  record->platform = this;
  if (auto made = make_view(settings, *record); !made) return made;
  if (auto made = make_toplevel(settings, *record); !made) return made;
  connect_window(settings, *record);

  const std::string address = start_address(settings.start_url);
  webkit_web_view_load_uri(record->view, address.c_str());
  if (settings.visible) {
    gtk_widget_show_all(record->window);
    if (settings.focused) gtk_window_present(GTK_WINDOW(record->window));
  } else {
    gtk_widget_show(GTK_WIDGET(record->view));
  }
  windows_.emplace(settings.label, std::move(record));
  return {};
}

Status GtkPlatform::make_view(const WindowSettings& settings, WindowRecord& record) {
  // Each window has its own content manager: nothing of the bridge may leak into another window.
  record.content = adopt(webkit_user_content_manager_new());
  if (!settings.page_script.empty()) add_page_script(record.content.get(), settings.page_script);
  if (settings.bridge) {
    install_bridge(record.content.get());
    g_signal_connect(record.content.get(),
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(&GtkPlatform::on_script_message), &record);
  }

  // clang-format off
  record.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
      "web-context", context_.get(),
      "user-content-manager", record.content.get(),
      "is-controlled-by-automation", options_.automation && settings.bridge ? TRUE : FALSE,
      nullptr));
  // clang-format on
  if (record.view == nullptr) return fail_text("cannot create the web view of window " + settings.label);
  if (settings.bridge && !options_.automation) {
    // The program's own page is small and still. Drawn without the GPU compositor its web process
    // holds about 45 MiB less, and the first screen shows sooner. Under WebDriver the engine keeps
    // its default: its screenshots never answer in this mode.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(record.view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (!settings.user_agent.empty()) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(record.view), settings.user_agent.c_str());
  }
  const GdkRGBA background = to_gdk(settings.background);
  webkit_web_view_set_background_color(record.view, &background);
  if (settings.bridge) guard_navigation(record);
  return {};
}

Status GtkPlatform::make_toplevel(const WindowSettings& settings, WindowRecord& record) {
  record.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (record.window == nullptr) return fail_text("cannot create window " + settings.label);
  auto* window = GTK_WINDOW(record.window);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.size.width, settings.size.height);
  // Placed before it is shown, so that it never appears in one place and then jumps to another.
  if (settings.position) {
    gtk_window_move(window, settings.position->x, settings.position->y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  GdkGeometry limits{};
  limits.min_width = settings.min_size.width;
  limits.min_height = settings.min_size.height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  if (settings.address_line) {
    gtk_container_add(GTK_CONTAINER(window), with_address_line(record.view));
    close_on_keys(window);
  } else {
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(record.view));
  }

  if (!settings.maximizable) {
    // Ask the window manager not to offer maximizing; where one does it anyway, undo it.
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                       gdk_window_set_functions(
                           gtk_widget_get_window(widget),
                           static_cast<GdkWMFunction>(GDK_FUNC_RESIZE | GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE |
                                                      GDK_FUNC_CLOSE));
                     }),
                     nullptr);
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* event, gpointer) {
                       if ((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
                         gtk_window_unmaximize(GTK_WINDOW(widget));
                       }
                       return FALSE;
                     }),
                     nullptr);
  }
  return {};
}

void GtkPlatform::connect_window(const WindowSettings& settings, WindowRecord& record) {
  auto* window = GTK_WINDOW(record.window);
  if (record.bridge) {
    // Connected on the window, so that these keys are seen before the web view hands them to the page.
    g_signal_connect(window, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) {
                       auto* pressed = static_cast<WindowRecord*>(data);
                       const auto key = window_key(event);
                       if (!key || !pressed->platform->window_keys_) return FALSE;
                       const std::string label = pressed->label;
                       return pressed->platform->window_keys_(label, *key) ? TRUE : FALSE;
                     }),
                     &record);
  }
  if (settings.hide_on_close) {
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) {
                       gtk_widget_hide(widget);
                       auto* closing = static_cast<WindowRecord*>(data);
                       // A handler may end the loop or destroy windows; the label outlives the record.
                       const std::string label = closing->label;
                       const auto handlers = closing->platform->close_requests_;
                       for (const auto& handler : handlers) handler(label);
                       return TRUE;
                     }),
                     &record);
  }
  if (!settings.offline_page.empty()) show_on_load_failure(record.view, start_address(settings.offline_page));
  watch_page_loads(record.view, [this, label = settings.label](const std::string& url) {
    if (page_loads_) page_loads_(label, url);
  });
  g_signal_connect(window, "destroy", G_CALLBACK(&GtkPlatform::on_window_destroyed), &record);
  watch_window_events(window, [this, label = settings.label](const WindowEvent& event) {
    if (window_events_) window_events_(label, event);
  });
  if (options_.automation && settings.bridge) {
    // WebDriver closes windows through the view.
    g_signal_connect(record.view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                     }),
                     nullptr);
  }
}

void GtkPlatform::on_window_destroyed(GtkWidget*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  // Erasing frees the record; nothing may touch it afterwards.
  record->platform->windows_.erase(record->label);
}

}  // namespace corvella::platform::gtk
