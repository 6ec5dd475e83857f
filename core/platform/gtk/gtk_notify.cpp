// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_notify.h"

#include <libnotify/notify.h>

#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {

Status show_desktop_notification(const std::string& app_name, const std::string& title,
                                 const std::string& body) {
  if (!notify_is_initted() && !notify_init(app_name.c_str())) return fail("cannot start libnotify");
  auto notification =
      adopt(notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr));
  GError* error = nullptr;
  if (!notify_notification_show(notification.get(), &error)) {
    std::string message = error != nullptr ? error->message : "the notification was not shown";
    g_clear_error(&error);
    return fail(std::move(message));
  }
  return {};
}

}  // namespace corvella::platform::gtk
