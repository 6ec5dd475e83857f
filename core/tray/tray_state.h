// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>

namespace corvella {

// What the page last told the tray icon.
struct TrayStatus {
  bool watching = false;
  std::uint64_t sessionCount = 0;  // NOLINT(readability-identifier-naming): the page's own key
  bool signedIn = false;           // NOLINT(readability-identifier-naming): the page's own key
  bool problem = false;            // failed downloads are listed
  // The session is kept while the backend cannot be reached.
  bool waitingForNetwork = false;  // NOLINT(readability-identifier-naming): the page's own key
  friend bool operator==(const TrayStatus&, const TrayStatus&) = default;
};

// Registered once at setup and never replaced; the lock guards the status between the command
// and the menu handlers.
struct TrayState {
  std::mutex lock;
  TrayStatus status;
};

}  // namespace corvella
