// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::platform {

// The programs and files the local commands use on this system.
struct SystemPrograms {
  std::string_view alert_sound;
  std::string_view sound_player;  // given the sound file as its only argument
  std::string_view link_opener;   // given the address as its only argument
};

inline constexpr SystemPrograms kSystemPrograms {
#if defined(__APPLE__)
  "/System/Library/Sounds/Glass.aiff", "afplay", "open",
#else
  // The freedesktop sound theme's "complete" event, played through PulseAudio or PipeWire.
  "/usr/share/sounds/freedesktop/stereo/complete.oga", "paplay", "xdg-open",
#endif
};

}  // namespace corvella::platform
