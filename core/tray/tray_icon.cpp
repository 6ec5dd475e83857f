// SPDX-License-Identifier: MIT
#include "tray/tray_icon.h"

#include "util/build_config.h"

namespace corvella {

// The checks run in priority order: not signed in outranks a problem, and a problem outranks
// watching, so signedIn false with problem true gives signed_out.
TrayIconState tray_icon_state(const TrayStatus& status) {
  if (!status.signedIn) return TrayIconState::signed_out;
  if (status.problem) return TrayIconState::problem;
  return status.watching ? TrayIconState::watching : TrayIconState::stopped;
}

// The initial word covers a value outside the four enumerators; every result is the build
// identifier, "-tray-", the state's word and "-symbolic".
std::string tray_icon_name(TrayIconState state) {
  const char* word = "signed-out";
  switch (state) {
    case TrayIconState::signed_out:
      word = "signed-out";
      break;
    case TrayIconState::stopped:
      word = "stopped";
      break;
    case TrayIconState::watching:
      word = "watching";
      break;
    case TrayIconState::problem:
      word = "problem";
      break;
  }
  return std::string(build::kIdentifier) + "-tray-" + word + "-symbolic";
}

}  // namespace corvella
