// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_network.h"

#include <utility>

namespace corvella::platform::gtk {

NetworkWatch::NetworkWatch(NetworkHandler handler)
    : handler_(std::move(handler)),
      monitor_(g_network_monitor_get_default()),
      online_(g_network_monitor_get_network_available(monitor_) != FALSE) {
  signal_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(&NetworkWatch::on_changed), this);
}

NetworkWatch::~NetworkWatch() {
  if (signal_ != 0) g_signal_handler_disconnect(monitor_, signal_);
}

void NetworkWatch::on_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* watch = static_cast<NetworkWatch*>(data);
  // The monitor also signals changes of routes that leave availability as it was.
  const bool online = available != FALSE;
  if (online == watch->online_) return;
  watch->online_ = online;
  if (watch->handler_) watch->handler_(online);
}

}  // namespace corvella::platform::gtk
