// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_tray.h"

#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <cstring>
#include <string_view>

#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr std::string_view kSymbolicSuffix = "-symbolic";

std::string take_message(GError* error, const char* fallback) {
  std::string message = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return message;
}

GObjectPtr<GdkPixbuf> to_pixbuf(const Image& image) {
  GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                         image.width * 4));
}

void add_icon_search_path(const std::string& dir) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** paths = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &count);
  bool present = false;
  for (gint i = 0; i < count && !present; ++i) present = dir == paths[i];
  g_strfreev(paths);
  if (!present) gtk_icon_theme_append_search_path(theme, dir.c_str());
}

}  // namespace

struct GtkTray::Impl {
  std::string icon_dir;
  std::string icon_name;  // the one shown
  GObjectPtr<AppIndicator> indicator;
  GObjectPtr<GtkWidget> menu;  // sunk: the indicator only borrows it
  GObjectPtr<DbusmenuMenuitem> root;
  TrayHandlers handlers;

  static void on_item_activate(GtkMenuItem* item, gpointer self) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "corvella-id"));
    if (id != nullptr) static_cast<Impl*>(self)->handlers.on_menu(id);
  }

  // The desktop asks for the menu's root just before it opens the menu: on a StatusNotifierItem
  // that is the click on the icon.
  static gboolean on_about_to_show(DbusmenuMenuitem*, gpointer self) {
    static_cast<Impl*>(self)->handlers.on_open();
    return FALSE;
  }

  void watch_menu_opening() {
    // The indicator shares its menu server only through this property; without it the menu still
    // works, only the "about to open" news is missing.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(indicator.get()), "dbus-menu-server") == nullptr)
      return;
    DbusmenuServer* server = nullptr;
    g_object_get(indicator.get(), "dbus-menu-server", &server, nullptr);
    if (server == nullptr) return;
    DbusmenuMenuitem* node = nullptr;
    g_object_get(server, DBUSMENU_SERVER_PROP_ROOT_NODE, &node, nullptr);
    g_object_unref(server);
    if (node == nullptr) return;
    root = adopt(node);
    g_signal_connect(root.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(on_about_to_show), this);
  }

  // Panels recolour the theme's symbolic icons to suit themselves. Without them (the program not
  // installed) the built-in image goes into the private folder under a name of its own per state,
  // so that hosts that cache by name load the new one.
  Result<std::string> resolve(const std::string& name, const Image& image) const {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str()) != FALSE) return name;
    std::string file_name = name;
    if (file_name.ends_with(kSymbolicSuffix)) file_name.resize(file_name.size() - kSymbolicSuffix.size());
    const std::string file = icon_dir + "/" + file_name + ".png";
    auto pixbuf = to_pixbuf(image);
    if (!pixbuf) return fail_text("cannot use the tray image");
    GError* error = nullptr;
    if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &error, nullptr)) {
      return fail_text(take_message(error, "cannot write the tray image"));
    }
    return file_name;
  }

  // The menu widget stays the same so that its exported root, and the watch on it, stay too;
  // only its entries are replaced.
  void fill(const Menu& entries) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu.get()));
    for (GList* child = children; child != nullptr; child = child->next)
      gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    for (const auto& entry : entries) {
      GtkWidget* item =
          entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
      if (!entry.separator) {
        gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
        g_object_set_data_full(G_OBJECT(item), "corvella-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        // A middle click on the icon (SecondaryActivate), and the status-icon fallback's own
        // activation, choose this entry instead of opening the menu.
        if (entry.on_activate && indicator)
          app_indicator_set_secondary_activate_target(indicator.get(), item);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), item);
      gtk_widget_show(item);
    }
  }
};

GtkTray::GtkTray(std::unique_ptr<Impl> impl, std::string id) : impl_(std::move(impl)), id_(std::move(id)) {}

GtkTray::~GtkTray() {
  if (impl_->root) g_signal_handlers_disconnect_by_data(impl_->root.get(), impl_.get());
}

Result<std::unique_ptr<GtkTray>> GtkTray::create(const TrayIconSettings& settings, TrayHandlers handlers,
                                                 const std::string& app_id, const std::string& icon_dir) {
  if (g_mkdir_with_parents(icon_dir.c_str(), 0700) != 0) return fail_text("cannot create " + icon_dir);
  auto impl = std::make_unique<Impl>();
  impl->icon_dir = icon_dir;
  auto icon = impl->resolve(settings.icon_name, settings.image);
  if (!icon.ok()) return fail(icon.failure());
  impl->icon_name = icon.value();
  impl->handlers = std::move(handlers);
  // Without a tray host the library falls back to a status icon and looks for this folder in the
  // icon theme's search path, reading past the end of that list when it is missing: put it there.
  add_icon_search_path(icon_dir);
  impl->indicator = adopt(app_indicator_new_with_path(
      app_id.c_str(), impl->icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str()));
  if (!impl->indicator) return fail_text("cannot create the tray icon");
  // Template images are a macOS notion; panels here draw the image as it is.
  impl->menu = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  impl->fill(settings.menu);
  app_indicator_set_menu(impl->indicator.get(), GTK_MENU(impl->menu.get()));
  app_indicator_set_title(impl->indicator.get(), settings.tooltip.c_str());
  app_indicator_set_status(impl->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
  impl->watch_menu_opening();
  return std::unique_ptr<GtkTray>(new GtkTray(std::move(impl), settings.id));
}

Status GtkTray::set_menu(const Menu& menu) {
  impl_->fill(menu);
  return {};
}

// Status notifier items have no tooltip of their own; hosts show the title where one would be.
Status GtkTray::set_tooltip(const std::string& tooltip) {
  app_indicator_set_title(impl_->indicator.get(), tooltip.c_str());
  return {};
}

Status GtkTray::set_icon(const std::string& icon_name, const Image& image) {
  auto icon = impl_->resolve(icon_name, image);
  if (!icon.ok()) return fail(icon.failure());
  if (icon.value() == impl_->icon_name) return {};
  impl_->icon_name = icon.value();
  app_indicator_set_icon_full(impl_->indicator.get(), impl_->icon_name.c_str(),
                              app_indicator_get_title(impl_->indicator.get()));
  return {};
}

namespace {
struct FirstAnswer {
  bool answered = false;
  bool present = false;
  bool late = false;
};
}  // namespace

TrayHostWatch::TrayHostWatch(std::chrono::milliseconds first_answer) {
  // The first answer is awaited on a context of its own: the program's main context must not run
  // (a test driver would ask for a window) before the windows exist.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  FirstAnswer first;
  const guint once = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* answer = static_cast<FirstAnswer*>(data);
        answer->answered = answer->present = true;
      },
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<FirstAnswer*>(data)->answered = true; },
      &first, nullptr);
  GSource* limit = g_timeout_source_new(static_cast<guint>(first_answer.count()));
  g_source_set_callback(
      limit,
      [](gpointer data) -> gboolean {
        static_cast<FirstAnswer*>(data)->late = true;
        return G_SOURCE_REMOVE;
      },
      &first, nullptr);
  g_source_attach(limit, context);
  while (!first.answered && !first.late) g_main_context_iteration(context, TRUE);
  g_bus_unwatch_name(once);
  g_source_destroy(limit);
  g_source_unref(limit);
  while (g_main_context_pending(context) != FALSE) g_main_context_iteration(context, FALSE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  present_ = first.present;

  // From here on the main loop hears every change.
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                            &TrayHostWatch::on_appeared, &TrayHostWatch::on_vanished, this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  g_bus_unwatch_name(watch_);
}

void TrayHostWatch::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<TrayHostWatch*>(self)->present_ = true;
}

// Also told when there is no session bus at all.
void TrayHostWatch::on_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<TrayHostWatch*>(self)->present_ = false;
}

Result<Image> decode_png_image(std::span<const std::uint8_t> bytes) {
  GError* error = nullptr;
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", &error));
  if (!loader) return fail_text(take_message(error, "no PNG decoder"));
  const gboolean written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  // A loader must be closed in every case; after a failed write its error only repeats the first.
  GError* close_error = nullptr;
  const gboolean closed = gdk_pixbuf_loader_close(loader.get(), &close_error);
  if (!written) {
    g_clear_error(&close_error);
    return fail_text(take_message(error, "cannot decode the PNG image"));
  }
  if (!closed) return fail_text(take_message(close_error, "cannot decode the PNG image"));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (decoded == nullptr) return fail_text("cannot decode the PNG image");
  auto rgba = adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  Image image{gdk_pixbuf_get_width(rgba.get()), gdk_pixbuf_get_height(rgba.get()), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const auto row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * static_cast<std::size_t>(y),
                pixels + static_cast<std::ptrdiff_t>(y) * stride, row);
  }
  return image;
}

}  // namespace corvella::platform::gtk
