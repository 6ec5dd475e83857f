// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_instance.h"

#include <gio/gio.h>

#include <cstdio>

#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {

namespace {

// Interface name offered by the first process and called by later ones; it must match the name
// inside kIntrospection.
constexpr const char* kInterface = "com.corvella.autodownload.Instance";
constexpr const char* kIntrospection =
    "<node><interface name='com.corvella.autodownload.Instance'>"
    "<method name='Activate'/>"
    "</interface></node>";
// RequestName flag: if another connection owns the name, fail at once rather than queue, so a
// later start learns right away.
constexpr guint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
// RequestName replies that mean this connection now holds the name, as the check in claim reads
// them.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// Dots and dashes become slashes, as object paths allow neither: "com.corvella.autodownload" gives
// "/com/corvella/autodownload". Both sides derive the path alike, so they meet at one object.
std::string object_path_for(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.' || c == '-') c = '/';
  }
  return path;
}

// Prints the failure to stderr and frees the GError passed in; a null error prints "unknown
// error".
void report(const char* what, GError* error) {
  std::fprintf(stderr, "[instance] %s: %s\n", what, error != nullptr ? error->message : "unknown error");
  g_clear_error(&error);
}

}  // namespace

struct SingleInstance::Impl {
  GObjectPtr<GDBusConnection> bus;
  // Registration id from GDBus; zero means the object was never registered, which the destructor
  // checks.
  guint registration = 0;
  std::function<void()> handler;
  // Set when Activate arrives before any handler exists; several such calls collapse into one
  // replay.
  bool pending = false;

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Every incoming call is answered at once, known method or not, so no caller is left waiting.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(method, "Activate") != 0) return;
    if (self->handler) {
      self->handler();
    } else {
      self->pending = true;
    }
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl, Role role) : impl_(std::move(impl)), role_(role) {}

SingleInstance::~SingleInstance() {
  if (impl_->bus && impl_->registration != 0)
    g_dbus_connection_unregister_object(impl_->bus.get(), impl_->registration);
}

void SingleInstance::set_activate_handler(std::function<void()> handler) {
  impl_->handler = std::move(handler);
  // Pending is cleared before the handler runs, so a queued request is replayed at most once.
  if (impl_->pending && impl_->handler) {
    impl_->pending = false;
    impl_->handler();
  }
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& identifier) {
  auto impl = std::make_unique<Impl>();
  GError* error = nullptr;
  impl->bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!impl->bus) {
    report("no session bus, so other copies cannot be found", error);
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl), Role::primary));
  }
  const std::string path = object_path_for(identifier);

  // The object exists before the name does, so a start that finds the name can always call it.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (node != nullptr) {
    static const GDBusInterfaceVTable vtable = {&Impl::on_call, nullptr, nullptr, {}};
    impl->registration = g_dbus_connection_register_object(impl->bus.get(), path.c_str(), node->interfaces[0],
                                                           &vtable, impl.get(), nullptr, &error);
    g_dbus_node_info_unref(node);
  }
  // A failed registration does not stop the claim: this process may still become primary, only
  // later starts then cannot reach it.
  if (impl->registration == 0) report("cannot offer the activation call", error);

  GVariant* reply = g_dbus_connection_call_sync(
      impl->bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", identifier.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, &error);
  if (reply == nullptr) {
    report("cannot claim the application's bus name", error);
    // A bus that cannot answer RequestName leaves nobody to hand over to, so this process runs the
    // program.
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl), Role::primary));
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl), Role::primary));
  }

  // Someone else runs the program. The request needs no answer: the name's owner is alive, and
  // waiting on a busy main loop would only delay this process's end.
  auto message =
      adopt(g_dbus_message_new_method_call(identifier.c_str(), path.c_str(), kInterface, "Activate"));
  g_dbus_message_set_flags(message.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  if (!g_dbus_connection_send_message(impl->bus.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                      &error)) {
    report("cannot reach the running copy", error);
  } else if (!g_dbus_connection_flush_sync(impl->bus.get(), nullptr, &error)) {
    report("cannot reach the running copy", error);
  }
  // Handed over even when sending failed: the name has an owner, so this process still ends.
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl), Role::handed_over));
}

}  // namespace corvella::platform::gtk
