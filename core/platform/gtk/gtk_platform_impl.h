// SPDX-License-Identifier: MIT
// The GTK platform's one object, whose parts live in files of their own: gtk_platform.cpp (the
// context, the loop, automation), gtk_window.cpp, gtk_scheme.cpp, gtk_bridge_channel.cpp and
// gtk_navigation.cpp. Only those files include this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app_origin.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_color_scheme.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_network.h"
#include "platform/gtk/gtk_notify.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/gtk_secret.h"
#include "platform/gtk/gtk_signin.h"
#include "platform/gtk/gtk_signin_address.h"
#include "platform/gtk/gtk_site_data.h"
#include "platform/gtk/gtk_sound.h"
#include "platform/gtk/gtk_timer.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/gtk_window_geometry.h"
#include "platform/gtk/gtk_window_ops.h"
#include "platform/posix/process.h"

namespace corvella::platform::gtk {

// The address a window setting names: "app:<path>" is an embedded file of the program's origin.
[[nodiscard]] std::string start_address(const std::string& start_url);

// Declared ahead of WindowRecord so that each record can point back to the platform that made it.
class GtkPlatform;

// One record per window. It is held in windows_ through a unique_ptr, so its address stays fixed
// while other labels are added to or erased from the map. The static handlers that take a `record`
// pointer depend on that.
struct WindowRecord {
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  bool bridge = false;
  // Lets a static callback that gets only the record reach the platform's handlers and state.
  GtkPlatform* platform = nullptr;
};

class GtkPlatform final : public Platform {
 public:
  // Later fields (notifier_, sounds_, secret_) build themselves from options_ in their default
  // initialisers. This works only because options_ is declared before them, since members are
  // initialised in declaration order.
  explicit GtkPlatform(GtkPlatformOptions options) : options_(std::move(options)) {}
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;
  GtkPlatform(GtkPlatform&&) = delete;
  GtkPlatform& operator=(GtkPlatform&&) = delete;
  ~GtkPlatform() override = default;

  Status init();

  void set_call_handler(CallHandler handler) override { call_handler_ = std::move(handler); }
  void set_resource_provider(ResourceProvider provider) override { resources_ = std::move(provider); }

  Status create_window(const WindowSettings& settings) override;
  // The map's key type is std::string with the default comparator, so a string_view has to be
  // copied into a string to look it up.
  [[nodiscard]] bool has_window(std::string_view label) const override {
    return windows_.contains(std::string(label));
  }
  [[nodiscard]] std::vector<std::string> bridge_windows() const override;
  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override;

  void post_to_main(std::function<void()> task) override;
  // Passed straight to main_context_timer. Dropping the returned DelayedTask is flagged by
  // [[nodiscard]].
  [[nodiscard]] DelayedTask run_on_main_after(std::chrono::milliseconds delay,
                                              std::function<void()> task) override {
    return main_context_timer(delay, std::move(task));
  }
  // main_thread_ is taken when the platform is constructed, so this is only true on the thread
  // that built the object. The platform should be made on the thread that will call run().
  [[nodiscard]] bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  Result<int> run_process(const std::string& program, const std::vector<std::string>& args) override {
    return run_process_and_wait(program, args);
  }

  // Blocks inside gtk_main until quit() ends the loop, then returns the code quit() stored. If
  // quit() was never called, it returns the initial 0.
  int run() override {
    gtk_main();
    return exit_code_;
  }
  // The code is stored before gtk_main_quit so that it is already set when gtk_main returns in
  // run().
  void quit(int exit_code) override {
    exit_code_ = exit_code;
    gtk_main_quit();
  }

  // Example: with identifier "x.y" this gives "<XDG data dir>/x.y". The directory is only named
  // here, not created.
  [[nodiscard]] std::string user_data_dir() const override {
    return std::string(g_get_user_data_dir()) + "/" + options_.identifier;
  }
  // Unlike user_data_dir, no identifier is appended. This is the bare per-user config root.
  [[nodiscard]] std::string user_config_dir() const override { return g_get_user_config_dir(); }
  [[nodiscard]] bool driven_by_automation() const override { return options_.automation; }

  // Each size and position query has the same shape: look up the label, answer no_window on a
  // miss, otherwise ask the GTK window.
  [[nodiscard]] Result<Size> window_inner_size(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    return inner_size(window);
  }
  [[nodiscard]] Result<Size> window_outer_size(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    return outer_size(window);
  }
  Status set_window_size(std::string_view label, Size size) override {
    return with_window(label, [size](GtkWindow* window) { set_size(window, size); });
  }
  [[nodiscard]] Result<Point> window_position(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    return frame_position(window);
  }
  Status move_window(std::string_view label, Point position) override {
    return with_window(label, [position](GtkWindow* window) { move_frame(window, position); });
  }
  [[nodiscard]] Result<bool> window_is_maximized(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    // Converts GTK's gboolean to bool by comparing with FALSE, so any nonzero value counts as
    // maximised.
    return gtk_window_is_maximized(window) != FALSE;
  }
  Status unmaximize_window(std::string_view label) override {
    // A plain function taking GtkWindow* works as the Operation just as a lambda does, because
    // with_window is a template.
    return with_window(label, gtk_window_unmaximize);
  }
  Status show_window(std::string_view label) override {
    return with_window(label, [](GtkWindow* window) { gtk_widget_show(GTK_WIDGET(window)); });
  }
  Status hide_window(std::string_view label) override {
    return with_window(label, [](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
  }
  Status focus_window(std::string_view label) override { return with_window(label, gtk_window_present); }
  void set_window_event_handler(WindowEventHandler handler) override { window_events_ = std::move(handler); }
  [[nodiscard]] Result<Rect> window_work_area(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    return work_area(window);
  }
  // Each call builds a new NetworkWatch and destroys the previous one, so only the latest handler
  // is watched.
  void set_network_handler(NetworkHandler handler) override {
    network_ = std::make_unique<NetworkWatch>(std::move(handler));
  }

  // The load runs asynchronously. Success here only means the view had the window's label; load
  // failures arrive later through the view's signals.
  Status navigate_window(std::string_view label, const std::string& url) override {
    auto* view = find_view(label);
    if (view == nullptr) return no_window(label);
    webkit_web_view_load_uri(view, url.c_str());
    return {};
  }
  // An unknown label answers at once, inside this call. Otherwise the answer comes later from
  // evaluate_for_json's completion callback.
  void evaluate_in_window(std::string_view label, const std::string& script, ScriptAnswer answer) override {
    auto* view = find_view(label);
    if (view == nullptr) return answer(no_window(label));
    evaluate_for_json(view, script, std::move(answer));
  }
  void set_page_load_handler(PageLoadHandler handler) override { page_loads_ = std::move(handler); }
  void set_link_handler(LinkHandler handler) override { links_ = std::move(handler); }
  // Unlike the other handler setters, which replace what was there, close-request handlers
  // accumulate. Every handler ever set stays in close_requests_.
  void set_close_request_handler(CloseRequestHandler handler) override {
    close_requests_.push_back(std::move(handler));
  }
  void set_window_key_handler(WindowKeyHandler handler) override { window_keys_ = std::move(handler); }
  // Same pattern as evaluate_in_window: a missing window calls `done` synchronously with the
  // failure.
  void clear_site_data(std::string_view label, Done done) override {
    auto* view = find_view(label);
    if (view == nullptr) return done(no_window(label));
    gtk::clear_site_data(view, std::move(done));
  }

  // Dialogs are parented to the window labelled "main". If there is none, find_window yields
  // nullptr and the dialog is run with that as its parent.
  void show_open_dialog(const OpenDialogOptions& options, PathsAnswer answer) override {
    run_open_dialog(find_window("main"), options, std::move(answer));
  }
  void show_save_dialog(const SaveDialogOptions& options, PathAnswer answer) override {
    run_save_dialog(find_window("main"), options, std::move(answer));
  }
  void show_message_dialog(const MessageDialogOptions& options, std::function<void()> closed) override {
    run_message_dialog(find_window("main"), options, std::move(closed));
  }

  Status show_notification(const NotificationRequest& request, std::function<void()> on_clicked) override {
    return notifier_.show(request, std::move(on_clicked));
  }
  Status play_event_sound(const std::string& event_id) override { return sounds_.play(event_id); }
  Status open_local_path(const std::string& path) override { return open_with_default_app(path); }
  // Reports success unconditionally; gtk::show_in_folder returns nothing to check.
  Status show_in_folder(const std::string& path) override {
    gtk::show_in_folder(path);
    return {};
  }

  // The three secret operations forward to the single SecretItem, so they all address the same
  // stored item.
  void read_secret(SecretAnswer answer) override { secret_.read(std::move(answer)); }
  void write_secret(const std::string& secret, SecretDone done) override {
    secret_.write(secret, std::move(done));
  }
  void delete_secret(SecretDone done) override { secret_.remove(std::move(done)); }

  [[nodiscard]] Result<Image> decode_png(std::span<const std::uint8_t> bytes) const override {
    return decode_png_image(bytes);
  }
  Status create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) override;
  // tray_ holds at most one icon. This is true only when it exists and its id equals `id`. Each
  // tray setter below fails with "no tray icon <id>" otherwise.
  [[nodiscard]] bool has_tray_icon(std::string_view id) const override { return tray_ && tray_->id() == id; }
  Status set_tray_menu(std::string_view id, const Menu& menu) override {
    if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
    return tray_->set_menu(menu);
  }
  Status set_tray_tooltip(std::string_view id, const std::string& tooltip) override {
    if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
    return tray_->set_tooltip(tooltip);
  }
  Status set_tray_icon(std::string_view id, const std::string& icon_name, const Image& image) override {
    if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
    return tray_->set_icon(icon_name, image);
  }
  [[nodiscard]] bool tray_host_present() const override { return tray_host_->present(); }

 private:
  // GLib signals and scheme handlers take C function pointers, not member functions. These statics
  // receive the platform (`self`) or a WindowRecord (`record`) as user data and forward to it.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer record);
  static void on_window_destroyed(GtkWidget* widget, gpointer record);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer record);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

  // Returns nullptr for an unknown label, which every caller turns into no_window. The stored
  // GtkWidget* is cast with GTK_WINDOW.
  [[nodiscard]] GtkWindow* find_window(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
  }
  [[nodiscard]] WebKitWebView* find_view(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second->view;
  }
  // Static because it needs no instance. The message is "no window labelled " followed by the
  // label as given.
  static Failure no_window(std::string_view label) {
    return fail_text("no window labelled " + std::string(label));
  }
  // Shared path for the window commands: the operation runs only when the label exists. It returns
  // an empty Status on success and no_window otherwise.
  template <class Operation>
  Status with_window(std::string_view label, Operation operation) {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    operation(window);
    return {};
  }

  void serve(WebKitURISchemeRequest* request);
  void handle_message(WindowRecord& record, JSCValue* value, WebKitScriptMessageReply* reply);
  void install_bridge(WebKitUserContentManager* content);
  void guard_navigation(WindowRecord& record);
  Status make_view(const WindowSettings& settings, WindowRecord& record);
  Status make_toplevel(const WindowSettings& settings, WindowRecord& record);
  void connect_window(const WindowSettings& settings, WindowRecord& record);

  GtkPlatformOptions options_;
  std::thread::id main_thread_ = std::this_thread::get_id();
  GObjectPtr<WebKitWebContext> context_;
  CallHandler call_handler_;
  ResourceProvider resources_;
  // Keyed by window label. has_window, find_window and find_view all look windows up here.
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  WindowEventHandler window_events_;
  PageLoadHandler page_loads_;
  LinkHandler links_;
  std::vector<CloseRequestHandler> close_requests_;
  WindowKeyHandler window_keys_;
  // Built from options_ during construction, which relies on options_ being declared first.
  DesktopNotifier notifier_{options_.app_name, options_.identifier};
  EventSounds sounds_{options_.app_name, options_.identifier};
  // Example: identifier "x.y" and app name "A" give schema "x.y.Session" and item label "A
  // session". As a member it lives as long as the platform, which its pending calls require.
  SecretItem secret_{options_.identifier + ".Session", options_.app_name + " session"};
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<TrayHostWatch> tray_host_;
  std::unique_ptr<NetworkWatch> network_;
  std::unique_ptr<ColorSchemeFollower> color_scheme_;
  int exit_code_ = 0;
};

}  // namespace corvella::platform::gtk
