// SPDX-License-Identifier: MIT
#include "signin/signin_window_spec.h"

namespace corvella::signin {

platform::WindowSpec sign_in_window_spec() {
  platform::WindowSpec spec;
  spec.label = kSignInWindowLabel;
  spec.title = "Sign in";
  spec.size = {520, 640};
  spec.min_size = {400, 520};
  spec.resizable = true;
  spec.visible = false;
  spec.focused = false;
  spec.background = {255, 255, 255, 255};
  spec.start_url = "about:blank";
  // The provider's sign-in pages are made for a mainstream browser; this is the one they expect.
  spec.user_agent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/18.0 Safari/605.1.15";
  spec.bridge = false;
  spec.hide_on_close = true;
  return spec;
}

}  // namespace corvella::signin
