// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_notify.h"

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <cstdio>

#include "platform/gtk/gobject_ptr.h"
#include "platform/posix/translation.h"

namespace corvella::platform::gtk {

namespace {

// Opens the folder itself when path is a directory, else the folder that holds it: "/data/a.txt"
// opens "/data"; a path that does not exist is also treated as a file.
void open_folder_of(const std::string& path) {
  std::string folder = path;
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    GCharPtr parent(g_path_get_dirname(path.c_str()));
    folder = parent.get();
  }
  GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  GError* error = nullptr;
  // A null uri comes from a path GLib cannot turn into a file URI; with no GError set, the message
  // says so.
  if (uri == nullptr || !g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) {
    std::fprintf(stderr, "[notification] cannot open %s: %s\n", folder.c_str(),
                 error != nullptr ? error->message : "not a local path");
    g_clear_error(&error);
  }
}

}  // namespace

Status open_with_default_app(const std::string& path) {
  GError* error = nullptr;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &error));
  if (uri == nullptr || !g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) {
    // The GError's message when there is one, else a message naming the path.
    std::string message = error != nullptr ? error->message : "cannot open " + path;
    g_clear_error(&error);
    return fail_text(message);
  }
  return {};
}

void show_in_folder(const std::string& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a URI or a session bus the file manager cannot be asked, so the containing folder is
  // opened directly.
  if (uri == nullptr || bus == nullptr) {
    if (bus != nullptr) g_object_unref(bus);
    open_folder_of(path);
    return;
  }
  const char* uris[] = {uri.get(), nullptr};
  // Copy of the path for the async reply; the callback's unique_ptr takes it over and frees it on
  // success and failure alike.
  auto* held = new std::string(path);  // NOLINT(cppcoreguidelines-owning-memory): freed by the callback
  // ShowItems takes the list of URIs and a startup id, here empty; the call gives up after 5000
  // ms.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> shown(static_cast<std::string*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
          g_variant_unref(reply);
          return;
        }
        // Any error, including no file manager on the bus or the timeout, falls back to opening
        // the folder.
        g_clear_error(&error);
        open_folder_of(*shown);
      },
      held);
  g_object_unref(bus);
}

struct DesktopNotifier::Shown {
  // Lets on_closed find the list that owns this entry.
  DesktopNotifier* owner = nullptr;
  GObjectPtr<NotifyNotification> notification;
  std::function<void()> on_clicked;
  std::string path;

  static void on_default(NotifyNotification*, char*, gpointer data) {
    auto* self = static_cast<Shown*>(data);
    if (self->on_clicked) self->on_clicked();
  }
  static void on_show_in_folder(NotifyNotification*, char*, gpointer data) {
    show_in_folder(static_cast<Shown*>(data)->path);
  }
  static void on_closed(NotifyNotification*, gpointer data) {
    auto* self = static_cast<Shown*>(data);
    // Dropped from an idle call: the notification is still in its own signal handler here.
    g_idle_add(
        [](gpointer gone) -> gboolean {
          auto* shown = static_cast<Shown*>(gone);
          // Erasing the entry destroys this Shown and releases its notification.
          shown->owner->shown_.remove_if([shown](const auto& entry) { return entry.get() == shown; });
          return G_SOURCE_REMOVE;
        },
        self);
  }
};

DesktopNotifier::DesktopNotifier(std::string app_name, std::string identifier)
    : app_name_(std::move(app_name)), identifier_(std::move(identifier)) {}

DesktopNotifier::~DesktopNotifier() {
  // Disconnecting stops signals of notifications still on screen from reaching Shown objects freed
  // with this notifier.
  for (auto& shown : shown_) g_signal_handlers_disconnect_by_data(shown->notification.get(), shown.get());
}

Status DesktopNotifier::show(const NotificationRequest& request, std::function<void()> on_clicked) {
  // libnotify is started once, on the first notification, with the program's name.
  if (!notify_is_initted() && !notify_init(app_name_.c_str())) return fail_text("cannot start libnotify");
  // The installed icon by name; the built-in image where the program is not installed.
  const bool themed = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), identifier_.c_str()) != FALSE;
  auto shown = std::make_unique<Shown>();
  shown->owner = this;
  shown->on_clicked = std::move(on_clicked);
  shown->path = request.path.value_or("");
  // An empty body is passed as null, so only the title is shown.
  shown->notification = adopt(notify_notification_new(request.title.c_str(),
                                                      request.body.empty() ? nullptr : request.body.c_str(),
                                                      themed ? identifier_.c_str() : nullptr));
  auto* notification = shown->notification.get();
  notify_notification_set_app_name(notification, app_name_.c_str());
  // The desktop-entry hint ties the notification to the installed desktop file of that identifier.
  notify_notification_set_hint_string(notification, "desktop-entry", identifier_.c_str());
  if (!themed) {
    GList* icons = gtk_window_get_default_icon_list();
    // The first of the windows' default icons is used; the list is freed but not the pixbufs in
    // it, which GTK still owns.
    if (icons != nullptr) notify_notification_set_image_from_pixbuf(notification, GDK_PIXBUF(icons->data));
    g_list_free(icons);
  }
  // The "default" action is the one a click on the notification itself triggers.
  notify_notification_add_action(notification, "default", tr("Open"), &Shown::on_default, shown.get(),
                                 nullptr);
  if (request.path) {
    notify_notification_add_action(notification, "show-in-folder", tr("Show in folder"),
                                   &Shown::on_show_in_folder, shown.get(), nullptr);
  }
  g_signal_connect(notification, "closed", G_CALLBACK(&Shown::on_closed), shown.get());

  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string message = error != nullptr ? error->message : "the notification was not shown";
    g_clear_error(&error);
    // The Shown is destroyed on return, so its handlers are disconnected first; it never enters
    // shown_.
    g_signal_handlers_disconnect_by_data(notification, shown.get());
    return fail_text(std::move(message));
  }
  shown_.push_back(std::move(shown));
  return {};
}

}  // namespace corvella::platform::gtk
