// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "embed/embedded_files.h"
#include "platform/platform.h"

namespace corvella::embed {

// Serves the page build from the program itself, decompressing each file when it is asked for.
[[nodiscard]] platform::ResourceProvider embedded_resource_provider(std::span<const EmbeddedFile> files);

}  // namespace corvella::embed
