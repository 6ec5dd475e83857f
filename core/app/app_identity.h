// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "util/build_config.h"

namespace corvella {

// The static configuration the application is built from.
struct AppIdentity {
  std::string_view name = build::kProductName;
  std::string_view version = build::kVersion;
  std::string_view identifier = build::kIdentifier;  // also the preferences domain
};

}  // namespace corvella
