// SPDX-License-Identifier: MIT
#pragma once

#include "platform/platform.h"

namespace corvella::signin {

inline constexpr const char* kSignInWindowLabel = "oauth-signin";
// Our page for a sign-in page that cannot load; its "Close" button loads it again with "?close".
inline constexpr const char* kOfflinePagePath = "/signin-offline.html";

// The sign-in window is made hidden on the first sign-in, and kept for the life of the process.
[[nodiscard]] platform::WindowSettings sign_in_window_settings();

}  // namespace corvella::signin
