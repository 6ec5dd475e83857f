// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvella::platform::gtk {

struct GtkPlatformOptions {
  std::string app_name;
  std::string app_version;
  std::string identifier;  // names the per-user data folder
  // The windows' default icon, raw RGBA, `window_icon_side` pixels square.
  std::span<const std::uint8_t> window_icon_rgba;
  int window_icon_side = 0;
  // Test builds only: let WebKitWebDriver drive the main window.
  bool automation = false;
  // Demo and test builds: the local stand-ins' server certificate, accepted for these hosts.
  std::string_view dev_certificate_pem;
  std::vector<std::string> dev_certificate_hosts;
};

// Windows, web views and the event loop on GTK 3 and WebKitGTK 4.1. Initialises GTK; the thread
// that calls it becomes the main thread. Fails when there is no display.
Result<std::shared_ptr<Platform>> create_gtk_platform(const GtkPlatformOptions& options);

}  // namespace corvella::platform::gtk
