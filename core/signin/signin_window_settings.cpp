// SPDX-License-Identifier: MIT
#include "signin/signin_window_settings.h"

#include "platform/posix/translation.h"
#include "signin/scripts.h"
#include "util/build_config.h"

namespace corvella::signin {

platform::WindowSettings sign_in_window_settings() {
  platform::WindowSettings settings;
  settings.label = kSignInWindowLabel;
  settings.title = platform::tr("Sign in");
  settings.size = {520, 640};
  settings.min_size = {400, 520};
  settings.resizable = true;
  settings.visible = false;
  settings.focused = false;
  settings.background = {255, 255, 255, 255};
  settings.start_url = "about:blank";
  // The provider's sign-in pages are made for a mainstream browser; this is the one they expect.
  settings.user_agent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/18.0 Safari/605.1.15";
  settings.bridge = false;
  settings.hide_on_close = true;
  // Whoever types a password here must see which site asks for it.
  settings.address_line = true;
  settings.page_script = oauth_bridge_script(build::kMemberstackApiOrigin);
  settings.offline_page = std::string("app:") + kOfflinePagePath;
  return settings;
}

}  // namespace corvella::signin
