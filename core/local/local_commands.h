// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bridge/command_registry.h"
#include "platform/system_programs.h"

namespace corvella::local {

// Starts a program without waiting for it.
using SpawnFn = std::function<Status(const std::string& program, const std::vector<std::string>& args)>;

// Plays the desktop's "download complete" sound; fails when no sound can be played.
using PlaySoundFn = std::function<Status()>;

struct LocalCommandsConfig {
  platform::SystemPrograms programs = platform::kSystemPrograms;
  std::string service_domain;
  SpawnFn spawn;
  PlaySoundFn play_sound;
};

// Opens an https address of the service's web site with the desktop's link opener; anything else
// fails with the reason.
Status open_external_url(const LocalCommandsConfig& config, std::string_view text);

// ensure_directory, write_downloaded_file, play_notification_sound, open_external_url.
void register_local_commands(bridge::CommandRegistry& registry, LocalCommandsConfig config);

}  // namespace corvella::local
