// SPDX-License-Identifier: MIT
// The names of the program's own temporary files beside the files it puts in place.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/files.h"

namespace corvella::platform {

// "." + 16 hex digits of a hash of the target's name + this suffix: hidden, the same for the same
// target (so a partial file is found again by the next attempt), 30 bytes whatever the target's
// length, and a shape the program refuses as a target name, so no remote file can take it.
inline constexpr std::string_view kTemporarySuffix = ".corvella-tmp";

[[nodiscard]] std::string temporary_name_for(std::string_view target_name);
// "/a/b/report.pdf" -> "/a/b/.<hash>.corvella-tmp"; a path without a final name uses "download".
[[nodiscard]] std::string temporary_path_for(const std::string& local_path);
// Whether a name has the temporaries' shape.
[[nodiscard]] bool is_temporary_name(std::string_view name);

// Removes temporaries that an earlier run left in `folder` (after a crash or a power loss), once
// per folder and run, before this run makes any of its own there. Plain files of that exact shape
// only; nothing else is looked at.
void remove_leftovers_once(Folder& folder);

}  // namespace corvella::platform
