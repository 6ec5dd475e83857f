// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvella::signin {

// The core's notification-permission query. Pages of the sign-in window cannot reach the core, so
// a query made there fails; that failure is noise, not a fault of the page.
inline constexpr std::string_view kNotificationPermissionQuery = "notification.isPermissionGranted";

// Runs at document start in the main frame of every page of the sign-in window. It gives the page
// an opener that captures the sign-in result instead of posting it to another window, stores the
// result and moves to "about:blank#<the result, percent-encoded>", where the core reads it.
[[nodiscard]] std::string oauth_bridge_script(std::string_view membership_api_origin);

// Forgets the previous sign-in in the page the window shows: the captured result and the
// membership library's storage and cookies. Swallows every error.
[[nodiscard]] std::string_view sign_in_reset_script();

// Answers the captured result's JSON text, else the address's fragment without "#", else (and on
// any error) the text "null".
[[nodiscard]] std::string_view payload_probe_script();

}  // namespace corvella::signin
