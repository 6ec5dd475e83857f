// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_bus.h"
#include "bridge/reply.h"
#include "platform/platform.h"
#include "signin/page_load.h"
#include "signin/sign_in_flags.h"

namespace corvella::signin {

inline constexpr const char* kOAuthMessageEvent = "memberstack-oauth-message";
inline constexpr const char* kOAuthCancelledEvent = "memberstack-oauth-cancelled";
inline constexpr std::chrono::milliseconds kResetPause{250};

// One diagnostic line, without its newline.
using LogLine = std::function<void(const std::string& line)>;

struct SignInWindowConfig {
  std::string label;
  std::string membership_api_origin;
  SignInHosts hosts;
  // What the window is made with on the first open; its label is `label`.
  platform::WindowSettings settings;
};
// The program's own: the build's membership and Google hosts.
[[nodiscard]] SignInWindowConfig sign_in_window_config();

struct SignInWindowDeps {
  std::shared_ptr<platform::Platform> platform;
  std::shared_ptr<const bridge::EventBus> events;
  LogLine log;  // empty: standard error
};

// The second window in which the Google sign-in runs: opening it, watching its page loads for the
// captured result, forwarding that once to the main window, and the user's close. Its timers hold
// it weakly, except the pause of an open, which must answer its reply.
class SignInWindow : public std::enable_shared_from_this<SignInWindow> {
 public:
  // Also installs the platform's page-load and close handlers for the window's label.
  static std::shared_ptr<SignInWindow> create(SignInWindowDeps deps, SignInWindowConfig config);

  SignInWindow(SignInWindowDeps deps, SignInWindowConfig config);

  // Off the main thread: makes the window on first use (a program that never signs in this way
  // never pays for its page), resets it, shows the address after a pause, answers `reply`.
  void open(const std::string& url, const bridge::Reply& reply);
  // Main thread.
  Status focus();
  Status hide();
  void page_loaded(std::string_view url);
  void close_requested();
  // Whether `text` held a completion; forwards it when it did.
  bool handle_payload_text(std::string_view text);
  void forward(const bridge::Json& payload);

  [[nodiscard]] const SignInFlags& flags() const { return flags_; }
  [[nodiscard]] const std::string& label() const { return config_.label; }

 private:
  void start_probe(std::chrono::milliseconds delay);
  void probe_answered(const Result<std::string>& answer);
  void show_address(const std::string& address, const bridge::Reply& reply);
  [[nodiscard]] Status emit_to_main(const bridge::Json& payload);
  void log(const std::string& line) const;

  SignInWindowDeps deps_;
  SignInWindowConfig config_;
  SignInFlags flags_;
  bool window_made_ = false;                   // main thread
  std::vector<platform::DelayedTask> probes_;  // main thread; dropped with each new attempt
};

}  // namespace corvella::signin
