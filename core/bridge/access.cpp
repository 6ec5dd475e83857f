// SPDX-License-Identifier: MIT
#include "bridge/access.h"

namespace corvella::bridge {

bool is_app_url(std::string_view url) {
  // The "/" after the origin matters: "corvella://app.example/" or "corvella://app@host/" must not
  // pass for our own origin.
  return url.size() > kAppOrigin.size() && url.substr(0, kAppOrigin.size()) == kAppOrigin &&
         url[kAppOrigin.size()] == '/';
}

bool is_call_granted(const platform::CallOrigin& origin) {
  // The calling document decides; the view's address alone is not enough, as it names the next
  // page while the previous document still runs during a navigation.
  return origin.window_label == kMainWindowLabel && origin.top_frame &&
         origin.document_origin == kAppOrigin && is_app_url(origin.page_url);
}

}  // namespace corvella::bridge
