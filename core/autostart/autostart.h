// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "bridge/command_registry.h"

namespace corvella {

// Where and what the login-start entry is: an XDG autostart desktop entry the program owns.
struct AutostartConfig {
  std::string dir;         // $XDG_CONFIG_HOME/autostart
  std::string identifier;  // the entry is <identifier>.desktop
  std::string app_name;
  std::string executable;  // absolute path of the program
};

// One argument of a desktop entry's Exec key, quoted where its rules ask for it. Pure.
[[nodiscard]] std::string desktop_exec_argument(std::string_view argument);
// The entry's text: the program started with --background. Pure.
[[nodiscard]] std::string autostart_entry(const AutostartConfig& config);

[[nodiscard]] std::string autostart_path(const AutostartConfig& config);
// On when the entry exists and the desktop has not been told to skip it.
[[nodiscard]] bool autostart_enabled(const AutostartConfig& config);
Status set_autostart(const AutostartConfig& config, bool enabled);

// start_at_login {enabled?: boolean} -> boolean: sets the entry when `enabled` is given, then
// answers whether the program starts at login.
void register_autostart_command(bridge::CommandRegistry& registry, AutostartConfig config);

}  // namespace corvella
