// SPDX-License-Identifier: MIT
// File choosers and message boxes. Each is shown without blocking the event loop and answers once,
// on the main thread, when the user closes it.
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// `parent` may be null: the dialog then stands on its own.
void run_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, PathsAnswer answer);
void run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, PathAnswer answer);
void run_message_dialog(GtkWindow* parent, const MessageDialogOptions& options, std::function<void()> closed);

}  // namespace corvella::platform::gtk
