// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::services {

// Observes a save between the flushed temporary file and the rename; tests crash the process
// there to show that the old file survives.
struct AtomicWriteHooks {
  std::function<void(const std::string& temp_path)> before_rename;
};

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
// complete new one: a temporary file beside it is written, flushed to the disk and renamed over it.
Status write_file_atomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteHooks& hooks = {});

// Removes the temporary files an interrupted save left in `folder`; run at start, when no save is
// under way.
void remove_stale_temporaries(const std::string& folder);

// The whole file, or nullopt when it does not exist.
Result<std::optional<std::string>> read_whole_file(const std::string& path);

// Moves a damaged file out of the way under the first free name `path` + ".damaged", then
// ".damaged-1", ...; answers the name it now has.
Result<std::string> set_file_aside(const std::string& path);

}  // namespace corvella::services
