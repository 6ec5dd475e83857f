// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <cstdio>

#include "app/app_commands.h"
#include "autostart/autostart.h"
#include "bridge/access.h"
#include "download/download_command.h"
#include "embed/embedded_resources.h"
#include "heartbeat/heartbeat_commands.h"
#include "local/local_commands.h"
#include "local/open_local.h"
#include "platform/posix/process.h"
#include "platform/posix/translation.h"
#include "services/credentials_service.h"
#include "services/dialog_service.h"
#include "services/http/http_service.h"
#include "services/network_service.h"
#include "services/notification_service.h"
#include "services/store/store_service.h"
#include "services/window_service.h"
#include "signin/signin_commands.h"
#include "tray/login_notice.h"
#include "tray/tray.h"
#include "tray/tray_commands.h"

namespace corvella {

platform::WindowSettings main_window_settings(const AppIdentity& identity, bool visible,
                                              const std::optional<WindowPlace>& place) {
  platform::WindowSettings settings;
  settings.label = std::string(bridge::kMainWindowLabel);
  settings.title = std::string(identity.name);
  // The page cuts it to the work area less the frame, which only the mapped window knows.
  settings.size = place ? place->size : platform::Size{1020, 720};
  if (place) settings.position = place->position;
  // Low enough for a small screen at double scale (1024x600 at 2 is 512x300 logical).
  settings.min_size = {320, 240};
  settings.resizable = true;
  settings.maximizable = false;
  settings.visible = visible;
  settings.focused = visible;
  // Clear, so that the desktop theme's window colour (light or dark) shows until the page draws
  // its own background, instead of a white flash.
  settings.background = {0, 0, 0, 0};
  settings.start_url = "app:/index.html";
  settings.bridge = true;
  // Closing hides it first; the close handler then keeps it hidden or ends the program.
  settings.hide_on_close = true;
  return settings;
}

Application::Application(AppIdentity identity, std::shared_ptr<platform::Platform> platform, Options options)
    : identity_(identity),
      platform_(std::move(platform)),
      options_(std::move(options)),
      events_(std::make_shared<bridge::EventBus>(platform_)),
      early_secret_(std::make_shared<services::EarlySecret>(platform_)),
      store_(std::make_shared<services::KeyValueStore>(platform_->user_data_dir())),
      workers_(options_.workers),
      download_workers_(options_.download_workers),
      registry_(*platform_, workers_) {
  platform_->set_resource_provider(embed::embedded_resource_provider(embed::embedded_files()));
  register_services();
  register_commands();
  platform_->set_call_handler([this](const platform::CallOrigin& origin, std::string_view name,
                                     std::string_view args_json, platform::ReplyFn reply) {
    registry_.dispatch(origin, name, args_json, bridge::with_coded_failures(std::move(reply)));
  });
}

// The services the page may call, in the order they are offered: dialogs, the HTTP client with
// its allow-list, notifications, the key-value store. Each adds its own "area.operation" rows.
void Application::register_services() {
  register_app_services(registry_, identity_, events_);
  services::register_dialog_service(registry_, platform_, platform_->driven_by_automation());
  cancel_page_requests_ = services::register_http_service(registry_, download::download_client_config(),
                                                          build::kRequestAllowList);
  services::register_notification_service(registry_, platform_);
  services::register_store_service(registry_, store_);
  services::register_credentials_service(registry_, platform_, early_secret_);
  services::register_window_service(registry_, platform_, events_);
  services::forward_network_changes(platform_, events_);
}

void Application::register_commands() {
  auto on_download_workers = [this](std::chrono::milliseconds delay, std::function<void()> task) {
    if (delay.count() <= 0) {
      download_workers_.submit(std::move(task));
    } else {
      download_workers_.submit_after(delay, std::move(task));
    }
  };
  auto progress = [events = events_](const std::string& local_path, std::uint64_t received,
                                     std::optional<std::uint64_t> total) {
    events->emit_to(std::string(bridge::kMainWindowLabel), "download-progress",
                    download::progress_payload(local_path, received, total));
  };
  downloader_ = std::make_shared<download::Downloader>(
      download::transfer_client_config(), std::string(build::SERVICE_DOMAIN), on_download_workers, progress);
  download::register_download_command(registry_, downloader_);
  const local::LocalCommandsConfig local{platform::kSystemPrograms,
                                         std::string(build::SERVICE_DOMAIN),
                                         {},
                                         [platform = std::weak_ptr(platform_)]() -> Status {
                                           auto live = platform.lock();
                                           if (!live) return fail_text("no platform");
                                           return live->play_event_sound("complete");
                                         }};
  local::register_local_commands(registry_, local);
  local::register_open_local_commands(registry_, platform_);
  // A link the user clicks in the main window follows the same rule as the page's external links.
  platform_->set_link_handler([local](std::string_view url) { (void)local::open_external_url(local, url); });
  register_heartbeat_commands(
      registry_, [state = state_] { return state->heartbeat; }, events_, platform_);
  register_tray_commands(
      registry_, [state = state_] { return state->tray; }, platform_,
      [this, notice = std::make_shared<LoginNotice>(options_.background)](const TrayStatus& status) {
        if (!notice->should_tell(status)) return;
        (void)platform_->show_notification({platform::tr(kNotWatchingAtLoginTitle), "", std::nullopt},
                                           [this] { show_main_window(); });
      });
  register_autostart_command(registry_,
                             {platform_->user_config_dir() + "/autostart", std::string(identity_.identifier),
                              std::string(identity_.name), platform::current_executable_path()});
  registry_.add_simple("get_close_behavior", [platform = std::weak_ptr(platform_)](const bridge::Args&) {
    auto live = platform.lock();
    return Result<bridge::Json>(
        bridge::Json(live && live->tray_host_present() ? kCloseBehaviorHide : kCloseBehaviorQuit));
  });
  signin::register_signin_commands(
      registry_, signin::SignInWindow::create({platform_, events_, {}}, signin::sign_in_window_config()));
}

Status Application::setup() {
  // The stored session is read while the window and its page start, not after the page asks.
  early_secret_->start();

  // 1. Activation policy: Linux desktops have no such notion; every window shows in the task list.

  // 2.
  state_->heartbeat = std::make_shared<WatchHeartbeatState>();

  // 3. Opt out of App Nap on every start. Only macOS has the tool; its absence or failure is
  //    harmless, so the outcome is deliberately ignored.
  (void)platform_->run_process(
      "defaults", {"write", std::string(identity_.identifier), "NSAppSleepDisabled", "-bool", "YES"});

  // 4. Started at login, the window waits in the tray; without a tray nothing could show it.
  const bool visible = !(options_.background && platform_->tray_host_present());
  if (auto created =
          platform_->create_window(main_window_settings(identity_, visible, stored_window_place(*store_)));
      !created)
    return created;
  platform_->set_close_request_handler([this](std::string_view label) {
    if (label == bridge::kMainWindowLabel) main_window_close_requested();
  });
  platform_->set_window_key_handler([this](std::string_view label, platform::WindowKey key) {
    return label == bridge::kMainWindowLabel && main_window_key(key);
  });
  // 5. The sign-in window is made by the first open_oauth_popup, not here: its page process costs
  //    memory that a program which never signs in that way should not pay.
  // 6.
  state_->tray = std::make_shared<TrayState>();
  state_->tray->product_name = identity_.name;
  // 7.
  return create_tray({platform_, events_, state_->tray, options_.pause_length});
}

// With a tray the window only hides and the page watches on; without one nothing could bring the
// window back, so closing it ends the program.
void Application::main_window_close_requested() {
  if (platform_->tray_host_present()) {
    events_->emit_to(std::string(bridge::kMainWindowLabel), kMainWindowHiddenEvent, nullptr);
  } else {
    platform_->quit(0);
  }
}

// Ctrl+W is the close button. Esc only ever hides the window: without a tray closing ends the
// program, and a key pressed to dismiss something must not quit. Ctrl+Q is the tray's Quit.
bool Application::main_window_key(platform::WindowKey key) {
  const std::string main(bridge::kMainWindowLabel);
  switch (key) {
    case platform::WindowKey::escape:
      if (!platform_->tray_host_present()) return false;
      [[fallthrough]];
    case platform::WindowKey::close:
      if (platform_->tray_host_present()) (void)platform_->hide_window(main);
      main_window_close_requested();
      return true;
    case platform::WindowKey::quit:
      platform_->quit(0);
      return true;
  }
  return false;
}

void Application::show_main_window() {
  const std::string main(bridge::kMainWindowLabel);
  if (!platform_->has_window(main)) return;
  (void)platform_->show_window(main);
  (void)platform_->focus_window(main);
}

int Application::run() {
  if (auto ready = setup(); !ready) {
    std::fprintf(stderr, "fatal: %s could not be run: %s\n", std::string(identity_.name).c_str(),
                 ready.error().c_str());
    shut_down();
    return 1;
  }
  const int code = platform_->run();
  shut_down();
  return code;
}

// Transfers notice a cancel within about a second (curl's own progress interval) and remove their
// temporary files on their way out; the pools then run what is left, which ends at once.
void Application::shut_down() {
  if (state_->heartbeat) stop_watch_heartbeat(*state_->heartbeat);
  downloader_->cancel_all();
  if (cancel_page_requests_) cancel_page_requests_();
  download_workers_.stop();
  workers_.stop();
}

}  // namespace corvella
