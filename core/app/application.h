// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_identity.h"
#include "app/window_place.h"
#include "bridge/command_registry.h"
#include "bridge/event_bus.h"
#include "download/download.h"
#include "heartbeat/heartbeat.h"
#include "platform/platform.h"
#include "services/early_secret.h"
#include "tray/tray_state.h"
#include "util/worker_pool.h"

namespace corvella {

// The state that commands share. Each slot is filled once by the setup step and never replaced;
// commands read their slot when they run.
struct ManagedState {
  std::shared_ptr<WatchHeartbeatState> heartbeat;
  std::shared_ptr<TrayState> tray;
};

// The main window opens at its place of last time when there is one, else centred at the size
// that fits both two-column screens.
[[nodiscard]] platform::WindowSettings main_window_settings(
    const AppIdentity& identity, bool visible = true, const std::optional<WindowPlace>& place = std::nullopt);

// The page learns from these whether closing its window hides it or ends the program.
inline constexpr const char* kCloseBehaviorHide = "hide";
inline constexpr const char* kCloseBehaviorQuit = "quit";
inline constexpr const char* kMainWindowHiddenEvent = "main-window-hidden";

class Application {
 public:
  struct Options {
    std::size_t workers = 4;
    // Started at login: the main window stays hidden where a tray icon can bring it back.
    bool background = false;
    // Downloads have their own, so that the page's requests never wait behind them.
    std::size_t download_workers = 4;
    // Test builds: both tray pauses last this long instead.
    std::optional<std::chrono::milliseconds> pause_length{};
  };

  // Builds the application from its static configuration: the services and the command registry.
  Application(AppIdentity identity, std::shared_ptr<platform::Platform> platform, Options options);

  // The setup step, on the main thread before any window exists. Its error ends the process.
  Status setup();
  // Runs the setup step and then the event loop, then shut_down(); answers the process's exit code.
  int run();
  // After the event loop: cancels downloads and the page's requests (their temporary files go with
  // them) and joins the worker pools. Main thread; nothing runs on the workers after it.
  void shut_down();

  // A later start of the program asked for the window: show and focus it.
  void show_main_window();

  [[nodiscard]] bridge::CommandRegistry& registry() { return registry_; }
  [[nodiscard]] const ManagedState& state() const { return *state_; }

 private:
  void register_services();
  void register_commands();
  void main_window_close_requested();
  bool main_window_key(platform::WindowKey key);

  AppIdentity identity_;
  std::shared_ptr<platform::Platform> platform_;
  Options options_;
  std::shared_ptr<const bridge::EventBus> events_;
  std::shared_ptr<services::EarlySecret> early_secret_;
  std::shared_ptr<services::KeyValueStore> store_;
  WorkerPool workers_;
  WorkerPool download_workers_;
  std::shared_ptr<download::Downloader> downloader_;
  std::function<void()> cancel_page_requests_;
  bridge::CommandRegistry registry_;
  std::shared_ptr<ManagedState> state_ = std::make_shared<ManagedState>();
};

}  // namespace corvella
