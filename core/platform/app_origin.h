// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::platform {

// The program's own origin: the platform serves the embedded page files from it and nothing else.
// Null-terminated, as the web engine takes the scheme as a C string.
inline constexpr char kAppScheme[] = "corvella";
inline constexpr char kAppOrigin[] = "corvella://app";

// An address of a page of the embedded files.
[[nodiscard]] bool is_app_url(std::string_view url);

}  // namespace corvella::platform
