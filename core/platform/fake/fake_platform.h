// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace corvella::platform {

// Records what the core asked of the platform, so logic above it is tested without a display.
// The thread that creates it is its main thread; posted tasks run when the test calls run_pending().
class FakePlatform final : public Platform {
 public:
  struct DeliveredEvent {
    std::string label;
    std::string event;
    std::string payload_json;
  };
  struct ProcessRun {
    std::string program;
    std::vector<std::string> args;
  };

  void set_call_handler(CallHandler handler) override { call_handler_ = std::move(handler); }
  void set_resource_provider(ResourceProvider provider) override { resource_provider_ = std::move(provider); }

  Status create_window(const WindowSettings& settings) override;
  [[nodiscard]] bool has_window(std::string_view label) const override;
  [[nodiscard]] std::vector<std::string> bridge_windows() const override;
  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override;

  void post_to_main(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  [[nodiscard]] DelayedTask run_on_main_after(std::chrono::milliseconds delay,
                                              std::function<void()> task) override;

  Result<int> run_process(const std::string& program, const std::vector<std::string>& args) override;

  int run() override;
  void quit(int exit_code) override;

  [[nodiscard]] std::string user_data_dir() const override { return data_dir; }
  [[nodiscard]] std::string user_config_dir() const override { return config_dir; }
  [[nodiscard]] bool driven_by_automation() const override { return automation; }

  [[nodiscard]] Result<Size> window_inner_size(std::string_view label) const override;
  [[nodiscard]] Result<Size> window_outer_size(std::string_view label) const override;
  Status set_window_size(std::string_view label, Size size) override;
  [[nodiscard]] Result<Point> window_position(std::string_view label) const override;
  Status move_window(std::string_view label, Point position) override;
  [[nodiscard]] Result<bool> window_is_maximized(std::string_view label) const override;
  Status unmaximize_window(std::string_view label) override;
  Status show_window(std::string_view label) override;
  Status hide_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  void set_window_event_handler(WindowEventHandler handler) override { window_handler_ = std::move(handler); }
  [[nodiscard]] Result<Rect> window_work_area(std::string_view label) const override;
  void set_network_handler(NetworkHandler handler) override { network_handler_ = std::move(handler); }

  Status navigate_window(std::string_view label, const std::string& url) override;
  void evaluate_in_window(std::string_view label, const std::string& script, ScriptAnswer answer) override;
  void set_page_load_handler(PageLoadHandler handler) override { page_load_handler_ = std::move(handler); }
  void set_link_handler(LinkHandler handler) override { link_handler_ = std::move(handler); }
  void set_close_request_handler(CloseRequestHandler handler) override {
    close_request_handlers_.push_back(std::move(handler));
  }
  void set_window_key_handler(WindowKeyHandler handler) override { window_key_handler_ = std::move(handler); }
  void clear_site_data(std::string_view label, Done done) override;
  // The user presses a window key; answers whether the program acted on it.
  bool press_key(std::string_view label, WindowKey key) {
    return window_key_handler_ && window_key_handler_(label, key);
  }

  void show_open_dialog(const OpenDialogOptions& options, PathsAnswer answer) override;
  void show_save_dialog(const SaveDialogOptions& options, PathAnswer answer) override;
  void show_message_dialog(const MessageDialogOptions& options, std::function<void()> closed) override;

  Status show_notification(const NotificationRequest& request, std::function<void()> on_clicked) override;
  Status play_event_sound(const std::string& event_id) override;
  Status open_local_path(const std::string& path) override;
  Status show_in_folder(const std::string& path) override;

  void read_secret(SecretAnswer answer) override;
  void write_secret(const std::string& secret, SecretDone done) override;
  void delete_secret(SecretDone done) override;

  [[nodiscard]] Result<Image> decode_png(std::span<const std::uint8_t> bytes) const override;
  Status create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) override;
  [[nodiscard]] bool has_tray_icon(std::string_view id) const override { return tray && tray->id == id; }
  Status set_tray_menu(std::string_view id, const Menu& menu) override;
  Status set_tray_tooltip(std::string_view id, const std::string& tooltip) override;
  Status set_tray_icon(std::string_view id, const std::string& icon_name, const Image& image) override;
  [[nodiscard]] bool tray_host_present() const override { return tray_host; }

  // --- test side ---
  // Runs posted tasks and timers that are due until none is left; answers how many ran.
  int run_pending();
  // Moves the main thread's clock on, running each timer at its time and what it posts. Time moves
  // only here: a timer waits however long the test takes.
  void advance(std::chrono::milliseconds by);
  [[nodiscard]] std::chrono::milliseconds now() const;
  // Timers neither run nor cancelled.
  [[nodiscard]] std::size_t timers_waiting() const;
  // A call from a page, as the platform would pass it on. Without a document origin the call comes
  // from the top document of the page at `page_url`. The answer is filled in when the reply
  // arrives, which for a worker command is after run_pending().
  using Answer = std::shared_ptr<std::optional<Result<std::string>>>;
  Answer call(const CallOrigin& origin, std::string_view name, std::string_view args_json);
  void close_window(std::string_view label);

  std::vector<WindowSettings> windows_created;
  std::vector<ProcessRun> processes_run;
  std::map<std::string, Result<int>> process_outcomes;  // by program; absent: "No such file or directory"
  std::string failing_window;                           // a label whose creation fails
  std::optional<int> exit_code;

  // Services.
  std::string data_dir;
  std::string config_dir;
  bool automation = false;

  struct WindowState {
    Size inner;
    Size outer;
    Point position;
    bool maximized = false;
    bool visible = true;
    int focus_requests = 0;
  };
  std::map<std::string, WindowState, std::less<>> window_states;  // filled by create_window
  void fire_window_event(std::string_view label, const WindowEvent& event);
  Rect work_area{0, 0, 1280, 800};  // of every window's monitor
  void fire_network_change(bool online);

  // Web views: every navigation in order, and the scripts evaluated, each waiting for an answer.
  struct Navigation {
    std::string label;
    std::string url;
  };
  std::vector<Navigation> navigations;
  std::vector<std::string> site_data_clears;  // labels, in order
  std::optional<Error> site_data_failure;     // clear_site_data fails with it
  std::optional<Error> navigate_failure;      // navigate_window fails with it
  struct Evaluation {
    std::string label;
    std::string script;
    ScriptAnswer answer;
  };
  std::deque<Evaluation> evaluations;  // unanswered, oldest first
  // Answers the oldest unanswered evaluation; false when none waits.
  bool answer_evaluation(Result<std::string> json);
  void fire_page_load(std::string_view label, std::string_view url);
  // The user clicked an https link leading away from the program's pages.
  void click_external_link(std::string_view url) {
    if (link_handler_) link_handler_(url);
  }
  // The user's close button: a hide_on_close window is hidden and the handler told, as on a desktop.
  void request_close(std::string_view label);

  struct DialogRequest {
    std::string kind;  // "open", "save" or "message"
    OpenDialogOptions open;
    SaveDialogOptions save;
    MessageDialogOptions message;
  };
  std::vector<DialogRequest> dialogs;
  // Closes the oldest dialog still open with these paths (nullopt: cancelled).
  void answer_dialog(std::optional<std::vector<std::string>> paths);

  struct Notification {
    std::string title;
    std::string body;
    std::optional<std::string> path;
    std::function<void()> on_clicked;
  };
  std::vector<Notification> notifications;
  std::optional<Error> notification_failure;
  std::vector<std::string> sounds_played;  // event ids
  std::optional<Error> sound_failure;
  std::vector<std::string> opened_paths;  // open_local_path
  std::vector<std::string> shown_paths;   // show_in_folder

  std::optional<std::string> secret;    // the credential store's one item
  std::optional<Error> secret_failure;  // every credential operation fails with it

  std::optional<TrayIconSettings> tray;  // the live tray icon: its image, tooltip and menu
  TrayHandlers tray_handlers;
  std::optional<Error> png_failure;        // decode_png fails with it
  std::optional<Error> tray_menu_failure;  // set_tray_menu fails with it
  void remove_tray() { tray.reset(); }
  bool tray_host = false;  // a panel that shows tray icons

  [[nodiscard]] std::vector<DeliveredEvent> events() const;
  [[nodiscard]] const ResourceProvider& resources() const { return resource_provider_; }

 private:
  // The state of an open window, or null: every window call starts with it.
  WindowState* state_of(std::string_view label);
  [[nodiscard]] const WindowState* state_of(std::string_view label) const;

  std::thread::id main_thread_ = std::this_thread::get_id();
  CallHandler call_handler_;
  ResourceProvider resource_provider_;
  std::vector<std::string> open_windows_;
  WindowEventHandler window_handler_;
  NetworkHandler network_handler_;
  PageLoadHandler page_load_handler_;
  LinkHandler link_handler_;
  std::vector<CloseRequestHandler> close_request_handlers_;
  WindowKeyHandler window_key_handler_;
  std::deque<PathsAnswer> pending_dialogs_;  // open dialogs, oldest first
  struct Timer {
    std::chrono::milliseconds due;
    std::uint64_t order;
    std::shared_ptr<TimedTask> task;
  };
  // The earliest timer due by `limit`, taken out of the list.
  std::optional<Timer> take_due_timer(std::chrono::milliseconds limit);
  mutable std::mutex mutex_;  // guards the members below; every other member is main-thread only
  std::deque<std::function<void()>> posted_;
  std::chrono::milliseconds now_{0};
  std::vector<Timer> timers_;
  std::uint64_t next_timer_ = 0;
  std::vector<DeliveredEvent> events_;
};

}  // namespace corvella::platform
