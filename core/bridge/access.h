// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace corvella::bridge {

inline constexpr std::string_view kMainWindowLabel = "main";

// The single grant: the top document of the main window, of the embedded origin
// (`platform::kAppOrigin`), while the window shows a page of the embedded files. The sign-in window and every
// remote page have no access.
[[nodiscard]] bool is_call_granted(const platform::CallOrigin& origin);

}  // namespace corvella::bridge
