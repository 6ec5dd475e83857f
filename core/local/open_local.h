// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_registry.h"
#include "platform/platform.h"

namespace corvella::local {

// `path` with every link resolved, when it is `root` itself or lies below it (also after resolving
// links); otherwise the reason. Both must be absolute and exist.
[[nodiscard]] Result<std::string> resolve_inside(std::string_view root, std::string_view path);

// open_local_path and show_in_folder: a file the program downloaded, or the local folder itself,
// handed to the desktop. Only paths inside the given local folder are handed on.
void register_open_local_commands(bridge::CommandRegistry& registry,
                                  const std::shared_ptr<platform::Platform>& platform);

}  // namespace corvella::local
