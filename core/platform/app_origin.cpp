// SPDX-License-Identifier: MIT
#include "platform/app_origin.h"

namespace corvella::platform {

bool is_app_url(std::string_view url) {
  // The "/" after the origin matters: "corvella://app.example/" or "corvella://app@host/" must not
  // pass for our own origin.
  constexpr std::string_view origin = kAppOrigin;
  return url.size() > origin.size() && url.substr(0, origin.size()) == origin && url[origin.size()] == '/';
}

}  // namespace corvella::platform
