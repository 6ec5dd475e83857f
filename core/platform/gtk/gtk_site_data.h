// SPDX-License-Identifier: MIT
// What a web view keeps for the pages it showed, and forgetting it.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// Clears the storage, cookies and caches of every page in the view's data manager, of any age;
// `done` runs on the main thread once the engine says it has finished.
void clear_site_data(WebKitWebView* view, Done done);

}  // namespace corvella::platform::gtk
