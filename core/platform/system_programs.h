// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::platform {

// The programs and files the local commands use on this system.
struct SystemPrograms {
  std::string_view link_opener;  // given the address as its only argument
};

inline constexpr SystemPrograms kSystemPrograms {
#if defined(__APPLE__)
  "open",
#else
  "xdg-open",
#endif
};

}  // namespace corvella::platform
