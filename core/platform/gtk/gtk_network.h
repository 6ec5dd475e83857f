// SPDX-License-Identifier: MIT
#pragma once

#include <gio/gio.h>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// Follows GLib's network monitor and tells each change of availability once.
class NetworkWatch {
 public:
  explicit NetworkWatch(NetworkHandler handler);
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;
  NetworkWatch(NetworkWatch&&) = delete;
  NetworkWatch& operator=(NetworkWatch&&) = delete;
  ~NetworkWatch();

 private:
  static void on_changed(GNetworkMonitor* monitor, gboolean available, gpointer data);

  NetworkHandler handler_;
  GNetworkMonitor* monitor_;  // GLib's own instance, never freed by us
  gulong signal_ = 0;
  bool online_;
};

}  // namespace corvella::platform::gtk
