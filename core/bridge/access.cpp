// SPDX-License-Identifier: MIT
#include "bridge/access.h"

namespace corvella::bridge {

bool is_call_granted(const platform::CallOrigin& origin) {
  if (origin.window_label != kMainWindowLabel) return false;
  // The "/" after the origin matters: "corvella://app.example/" or "corvella://app@host/" must not
  // pass for our own origin.
  const std::string_view url = origin.page_url;
  return url.size() > kAppOrigin.size() && url.substr(0, kAppOrigin.size()) == kAppOrigin &&
         url[kAppOrigin.size()] == '/';
}

}  // namespace corvella::bridge
