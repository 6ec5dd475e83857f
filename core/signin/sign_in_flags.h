// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

namespace corvella::signin {

// The state of one sign-in attempt, shared by the worker that opens the window, the probe threads
// and the main thread, without a lock.
struct SignInFlags {
  // A new attempt has started and no sign-in page of it has loaded yet.
  std::atomic<bool> popup_resetting{false};
  // A sign-in page of this attempt has finished loading.
  std::atomic<bool> login_flow_started{false};
  // The result of this attempt has reached the main window.
  std::atomic<bool> message_forwarded{false};

  void begin_attempt() {
    popup_resetting = true;
    login_flow_started = false;
    message_forwarded = false;
  }
  void sign_in_page_loaded() {
    login_flow_started = true;
    popup_resetting = false;
  }
  // Only a result that a sign-in page of this attempt produced may be forwarded: the blank page
  // loaded while resetting can still show the previous attempt's result.
  [[nodiscard]] bool may_forward() const { return login_flow_started && !popup_resetting; }
  // True for exactly one caller per attempt, however many deliver the same result.
  [[nodiscard]] bool claim_forward() { return !message_forwarded.exchange(true); }
  void release_forward() { message_forwarded = false; }
  // True when the attempt had begun in earnest, so its end must be announced; then it is over.
  [[nodiscard]] bool end_on_close() {
    if (!login_flow_started.exchange(false)) return false;
    popup_resetting = false;
    message_forwarded = false;
    return true;
  }
};

}  // namespace corvella::signin
