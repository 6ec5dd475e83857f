// SPDX-License-Identifier: MIT
// What the sign-in window needs of a web view: a script in every page, page loads, evaluation with
// a result.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// Runs `script` in the main frame of every page, before the page's own scripts.
void add_page_script(WebKitUserContentManager* content, const std::string& script);

// Calls `loaded` with the page's address each time a page of `view` has finished loading.
void watch_page_loads(WebKitWebView* view, std::function<void(const std::string& url)> loaded);

// When a page of `view` cannot load, shows `page` (with the failed address as its "retry" query
// parameter) instead of the engine's bare error page.
void show_on_load_failure(WebKitWebView* view, const std::string& page);

// Runs `script` in the page's own world; answers the JSON text of its value, on the main thread.
void evaluate_for_json(WebKitWebView* view, const std::string& script, ScriptAnswer answer);

}  // namespace corvella::platform::gtk
