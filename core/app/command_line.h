// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_identity.h"
#include "util/result.h"

namespace corvella {

struct CommandLine {
  bool help = false;
  bool version = false;
  // Started by the login session: no window until the user asks for it (where a tray shows it).
  bool background = false;
  bool automation = false;  // test builds only
  // Test builds only: the tray's pauses last this many milliseconds.
  std::optional<long long> test_pause_ms{};
};

// Reads the arguments after the program's name. `--automation` is known only when
// `automation_allowed`; anything unknown is an error naming it.
[[nodiscard]] Result<CommandLine> parse_command_line(std::span<const std::string_view> args,
                                                     bool automation_allowed);

[[nodiscard]] std::string usage_text(std::string_view program, const AppIdentity& identity);

// Exit code for a command line the program cannot read.
inline constexpr int kUsageExitCode = 2;

}  // namespace corvella
