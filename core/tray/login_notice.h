// SPDX-License-Identifier: MIT
#pragma once

#include "platform/posix/translation.h"
#include "tray/tray_state.h"

namespace corvella {

// Translated where it is shown.
inline constexpr const char* kNotWatchingAtLoginTitle =
    platform::tr_noop("Corvella is not watching \u2014 open it to start");

// A program started at login without its window says once that it is not watching: the first
// status the page sends decides. A pause is the user's own choice and is not told.
class LoginNotice {
 public:
  explicit LoginNotice(bool started_at_login) : pending_(started_at_login) {}

  // True exactly once, for the first status, when it is stopped.
  [[nodiscard]] bool should_tell(const TrayStatus& status) {
    if (!pending_) return false;
    pending_ = false;
    return !status.watching && !status.paused();
  }

 private:
  bool pending_;
};

}  // namespace corvella
