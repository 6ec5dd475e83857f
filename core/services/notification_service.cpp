// SPDX-License-Identifier: MIT
#include "services/notification_service.h"

#include <cstdio>

#include "bridge/access.h"

namespace corvella::services {

using bridge::Args;
using bridge::Json;

void register_notification_service(bridge::CommandRegistry& registry,
                                   const std::shared_ptr<platform::Platform>& platform) {
  registry.add_simple("notification.isPermissionGranted",
                      [](const Args&) -> Result<Json> { return Json(true); });
  registry.add_simple("notification.requestPermission",
                      [](const Args&) -> Result<Json> { return Json("granted"); });
  registry.add_simple("notification.notify", [platform](const Args& args) -> Result<Json> {
    auto title = args.required_string("title");
    if (!title.ok()) return fail(title.failure());
    auto body = args.optional_string("body");
    if (!body.ok()) return fail(body.failure());
    auto path = args.optional_path("path");
    if (!path.ok()) return fail(path.failure());
    // The file manager is handed this path; only a whole local path means one place.
    if (path.value() && !path.value()->starts_with('/'))
      return args.invalid("path", "expected an absolute path");

    platform::NotificationRequest request{title.value(), body.value().value_or(""), path.value()};
    std::weak_ptr<platform::Platform> weak = platform;
    auto on_clicked = [weak] {
      auto live = weak.lock();
      const std::string main(bridge::kMainWindowLabel);
      if (!live || !live->has_window(main)) return;
      (void)live->show_window(main);
      (void)live->focus_window(main);
    };
    // A desktop without a notification daemon is common and not the page's fault: say so in one
    // line and let the download that wanted the notification count as done.
    if (auto shown = platform->show_notification(request, std::move(on_clicked)); !shown) {
      std::fprintf(stderr, "[notification] not shown: %s\n", shown.error().c_str());
    }
    return Json(nullptr);
  });
}

}  // namespace corvella::services
