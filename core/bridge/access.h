// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace corvella::bridge {

// The program's own origin: the embedded page files are served from it and nothing else is.
inline constexpr std::string_view kAppScheme = "corvella";
inline constexpr std::string_view kAppOrigin = "corvella://app";
inline constexpr std::string_view kMainWindowLabel = "main";

// The single grant: the main window, and only while it shows a page of the embedded files.
// The sign-in window and every remote page have no access at all.
[[nodiscard]] bool is_call_granted(const platform::CallOrigin& origin);

}  // namespace corvella::bridge
