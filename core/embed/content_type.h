// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::embed {

// The content type that a file name's extension implies; unknown ones are plain bytes.
[[nodiscard]] std::string_view content_type_for(std::string_view path);

}  // namespace corvella::embed
