// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_color_scheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gtk/color_scheme.h"
#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {
namespace {

// Well-known bus name, object path and interface of the desktop settings portal; the namespace and
// key pick out the colour-scheme setting.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The GTK settings property that apply() writes and start() reads once as the desktop's own
// choice.
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

// Frees through g_variant_unref, because a GVariant is not a GObject and cannot go in GObjectPtr.
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Read answers a variant inside a variant (older portals wrapped it once more); ReadOne answers
// the value's variant. Either way the colour scheme is the unsigned number at the bottom.
std::optional<std::uint32_t> color_scheme_of(GVariant* value) {
  // Takes its own reference so that reset() can drop each layer without releasing the caller's
  // variant; for example v(v(u 1)) unwraps twice and yields 1.
  VariantPtr current(g_variant_ref(value));
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT)) {
    current.reset(g_variant_get_variant(current.get()));
  }
  // Anything but a uint32 gives nullopt, which prefers_dark treats as no portal answer.
  if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current.get());
}

std::string theme_name(GtkSettings* settings) {
  gchar* name = nullptr;
  // g_object_get hands back a newly allocated copy of the string, owned and freed here; a null
  // name becomes an empty string.
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  GCharPtr owned(name);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace

// Every callback reaches this object through a raw pointer, so it must outlive each signal
// connection and pending call.
struct ColorSchemeFollower::Impl {
  GtkSettings* settings = nullptr;  // GTK's default settings live as long as the display
  // Captured once in start(), because apply() later writes the same property; reading it back
  // would return the program's own choice.
  bool desktop_prefers_dark = false;
  // Latest portal answer: nullopt until a reply arrives, or when the portal gave no usable number.
  std::optional<std::uint32_t> portal;
  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint subscription = 0;
  gulong theme_handler = 0;

  // Neither copyable nor movable, since callbacks hold this object's address.
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  Impl(Impl&&) = delete;
  Impl& operator=(Impl&&) = delete;

  // Cancelling first makes pending replies finish as cancelled, so finish_read returns without
  // touching freed memory.
  ~Impl() {
    g_cancellable_cancel(cancellable.get());
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    if (theme_handler != 0) g_signal_handler_disconnect(settings, theme_handler);
  }

  void apply() const {
    const std::string theme = theme_name(settings);
    const bool dark = prefers_dark(
        {.portal_color_scheme = portal, .gtk_theme_name = theme, .gtk_prefers_dark = desktop_prefers_dark});
    gboolean now = FALSE;
    g_object_get(settings, kPreferDark, &now, nullptr);
    // Writes only when the value differs, so repeated identical answers leave the property alone.
    if ((now != FALSE) != dark) g_object_set(settings, kPreferDark, dark ? TRUE : FALSE, nullptr);
  }

  // The reply must be a single variant "(v)"; only ReadOne's callback may retry, so a failed Read
  // cannot start another Read.
  void read(const char* method) {
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           std::string_view(method) == "ReadOne" ? &Impl::on_read_one : &Impl::on_read, this);
  }

  static void on_read_one(GObject* source, GAsyncResult* result, gpointer self) {
    finish_read(source, result, self, true);
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer self) {
    finish_read(source, result, self, false);
  }

  // A reply is unwrapped and applied; an unknown ReadOne falls back to Read; any other failure
  // keeps the earlier choice, which start() already applied from GTK's settings.
  static void finish_read(GObject* source, GAsyncResult* result, gpointer self, bool may_retry) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    ErrorPtr error(raw);
    // Cancelled means the follower is gone: self must not be touched.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* impl = static_cast<Impl*>(self);
    if (!reply) {
      // Portals before ReadOne only know Read; without a portal GTK's theme decides.
      if (may_retry && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        impl->read("Read");
      }
      return;
    }
    // Child 0 of the "(v)" tuple is the setting's value.
    VariantPtr value(g_variant_get_child_value(reply.get(), 0));
    impl->portal = color_scheme_of(value.get());
    impl->apply();
  }

  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self) {
    // g_variant_get needs parameters of exactly this shape; a signal of any other shape is
    // ignored.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* raw = nullptr;
    // The two strings are borrowed from parameters, while the variant is a new reference, owned by
    // value so that the early return below frees it too.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw);
    VariantPtr value(raw);
    // The subscription already filters on the namespace as its first argument, but not on the key.
    if (std::string_view(name_space) != kNamespace || std::string_view(key) != kKey) return;
    auto* impl = static_cast<Impl*>(self);
    impl->portal = color_scheme_of(value.get());
    impl->apply();
  }

  // A new theme name can change the fallback when the portal states no preference.
  static void on_theme_changed(GtkSettings*, GParamSpec*, gpointer self) {
    static_cast<Impl*>(self)->apply();
  }
};

ColorSchemeFollower::ColorSchemeFollower(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ColorSchemeFollower::~ColorSchemeFollower() = default;

// Returns null when GTK has no default settings. The first apply() runs before the bus is touched,
// so a choice exists even without a portal; the signal is subscribed before ReadOne is sent, so a
// change arriving in between still arrives.
std::unique_ptr<ColorSchemeFollower> ColorSchemeFollower::start() {
  auto impl = std::make_unique<Impl>();
  impl->settings = gtk_settings_get_default();
  if (impl->settings == nullptr) return nullptr;
  // What the desktop set, read before this program sets the same property from the portal.
  gboolean desktop_dark = FALSE;
  g_object_get(impl->settings, kPreferDark, &desktop_dark, nullptr);
  impl->desktop_prefers_dark = desktop_dark != FALSE;
  impl->theme_handler = g_signal_connect(impl->settings, "notify::gtk-theme-name",
                                         G_CALLBACK(&Impl::on_theme_changed), impl.get());
  impl->apply();

  // A missing session bus leaves bus null and skips the portal entirely.
  impl->bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (impl->bus) {
    impl->subscription = g_dbus_connection_signal_subscribe(
        impl->bus.get(), kPortalName, kSettings, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::on_setting_changed, impl.get(), nullptr);
    impl->read("ReadOne");
  }
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<ColorSchemeFollower>(new ColorSchemeFollower(std::move(impl)));
}

}  // namespace corvella::platform::gtk
