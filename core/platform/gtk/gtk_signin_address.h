// SPDX-License-Identifier: MIT
// The sign-in window's read-only address line, and its keys.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace corvella::platform::gtk {

// A box with a read-only address line (padlock, host in bold) above `view`, kept current as the
// view navigates. It cannot be edited and never takes the keyboard focus.
[[nodiscard]] GtkWidget* with_address_line(WebKitWebView* view);

// Esc and Ctrl+W close `window` as its close button does.
void close_on_keys(GtkWindow* window);

}  // namespace corvella::platform::gtk
