// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace corvella::platform {

// Runs `program` (looked up on the search path) with inherited standard streams and waits for it.
// Answers the exit status, or the system's reason when it could not be started.
Result<int> run_process_and_wait(const std::string& program, const std::vector<std::string>& args);

// Starts a program found on the search path with inherited streams and does not wait for it; the
// finished process is reaped in the background.
Status spawn_detached(const std::string& program, const std::vector<std::string>& args);

// The absolute path of this program's executable; empty when the system does not say.
std::string current_executable_path();

// The operating system's description of an error code, then " (os error N)".
std::string system_error_text(int code);

}  // namespace corvella::platform
