// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_site_data.h"

#include <memory>
#include <string>

namespace corvella::platform::gtk {

namespace {

// Everything a page can leave behind with a secret in it; the engine's own records (HSTS, device
// ids, tracking prevention) carry none and stay.
constexpr auto kPageData = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_SESSION_STORAGE | WEBKIT_WEBSITE_DATA_COOKIES |
    WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES |
    WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS |
    WEBKIT_WEBSITE_DATA_DOM_CACHE);

}  // namespace

void clear_site_data(WebKitWebView* view, Done done) {
  auto* manager = webkit_web_view_get_website_data_manager(view);
  auto pending = std::make_unique<Done>(std::move(done));
  // A timespan of 0 means all of it, whatever its age.
  webkit_website_data_manager_clear(
      manager, kPageData, 0, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Done> reply(static_cast<Done*>(data));
        GError* error = nullptr;
        if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error) ==
            FALSE) {
          std::string message = error != nullptr ? error->message : "the web engine could not clear its data";
          if (error != nullptr) g_error_free(error);
          (*reply)(fail_text(std::move(message)));
          return;
        }
        (*reply)({});
      },
      pending.release());
}

}  // namespace corvella::platform::gtk
