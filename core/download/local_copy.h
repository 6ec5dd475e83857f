// SPDX-License-Identifier: MIT
// A file at a download's target that the user made or changed is kept aside, never overwritten.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/posix/files.h"
#include "util/result.h"

namespace corvella::download {

// "report.pdf" at 2026-12-14 10:22 -> "report (local copy 2026-12-14 10-22).pdf"; `number` 2 and
// up tells apart copies made in the same minute.
[[nodiscard]] std::string local_copy_name(std::string_view name, const std::tm& when, int number = 1);

// True when `target` in `folder` is a file the program did not write, or one changed since; when
// that cannot be told, one whose bytes differ from the new `part`.
[[nodiscard]] bool must_keep(const platform::Folder& folder, const std::string& target,
                             const std::string& part);

// Moves `target` out of the way to a name that says what it is; answers its new path.
[[nodiscard]] Result<std::string> keep_local_copy(platform::Folder& folder, const std::string& target,
                                                  const std::tm& when);

}  // namespace corvella::download
