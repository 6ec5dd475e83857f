// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "util/result.h"

namespace corvella::platform::gtk {

// Shows a desktop notification through libnotify; fails when no notification daemon answers.
Status show_desktop_notification(const std::string& app_name, const std::string& title,
                                 const std::string& body);

}  // namespace corvella::platform::gtk
