// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace corvella::bridge {

// The program's own origin: the embedded page files are served from it and nothing else is.
inline constexpr std::string_view kAppScheme = "corvella";
inline constexpr std::string_view kAppOrigin = "corvella://app";
inline constexpr std::string_view kMainWindowLabel = "main";

// An address of a page of the embedded files.
[[nodiscard]] bool is_app_url(std::string_view url);

// The single grant: the top document of the main window, of the embedded origin, while the window
// shows a page of the embedded files. The sign-in window and every remote page have no access.
[[nodiscard]] bool is_call_granted(const platform::CallOrigin& origin);

}  // namespace corvella::bridge
