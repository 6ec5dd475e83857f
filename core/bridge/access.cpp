// SPDX-License-Identifier: MIT
#include "bridge/access.h"

#include "platform/app_origin.h"

namespace corvella::bridge {

bool is_call_granted(const platform::CallOrigin& origin) {
  // The calling document decides; the view's address alone is not enough, as it names the next
  // page while the previous document still runs during a navigation.
  return origin.window_label == kMainWindowLabel && origin.top_frame &&
         origin.document_origin == platform::kAppOrigin && platform::is_app_url(origin.page_url);
}

}  // namespace corvella::bridge
