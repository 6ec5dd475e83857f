// SPDX-License-Identifier: MIT
// Which local paths a command may write: absolute, no "..", and inside the folder the user chose.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::download {

// Non-empty, absolute, and no ".." component. Answers the path unchanged.
[[nodiscard]] Result<std::string> validate_local_path(std::string_view path);

// True when `path` names something strictly inside the folder `root`, compared by whole names
// ("/a/bc" is not inside "/a/b"; "." and repeated slashes do not count). Both already valid.
[[nodiscard]] bool is_below(std::string_view path, std::string_view root);

}  // namespace corvella::download
