// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tray/pause.h"

namespace corvella {

// What the page last told the tray icon.
struct TrayStatus {
  bool watching = false;
  std::uint64_t sessionCount = 0;  // NOLINT(readability-identifier-naming): the page's own key
  bool signedIn = false;           // NOLINT(readability-identifier-naming): the page's own key
  bool problem = false;            // failed downloads are listed
  // The session is kept while the backend cannot be reached.
  bool waitingForNetwork = false;  // NOLINT(readability-identifier-naming): the page's own key
  // The saved settings are complete enough to start watching from the tray.
  bool canStart = false;  // NOLINT(readability-identifier-naming): the page's own key
  // Watching is paused until then (milliseconds since 1970, UTC); 0: not paused.
  std::uint64_t pausedUntil = 0;  // NOLINT(readability-identifier-naming): the page's own key
  friend bool operator==(const TrayStatus&, const TrayStatus&) = default;

  [[nodiscard]] bool paused() const { return signedIn && pausedUntil > 0; }
};

// Registered once at setup and never replaced; the lock guards the status between the command
// and the menu handlers.
struct TrayState {
  std::mutex lock;
  TrayStatus status;
  // The tooltip's first words, given by the application before the state is shared.
  std::string product_name;
};

}  // namespace corvella
