// SPDX-License-Identifier: MIT
#pragma once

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

// ensure_directory, write_downloaded_file, play_notification_sound, open_external_url.
void register_local_commands(bridge::CommandRegistry& registry, LocalCommandsConfig config);

}  // namespace corvella::local
