// SPDX-License-Identifier: MIT
// The one seam between the portable core and the operating system. Everything above it is tested
// against the fake platform; the GTK implementation lives in platform/gtk/.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/delayed_task.h"
#include "util/result.h"

namespace corvella::platform {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A point on the screen in logical pixels.
struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A screen rectangle in logical pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Everything a window is created with; nothing of it changes later.
struct WindowSettings {
  std::string label;
  std::string title;
  Size size;
  Size min_size;
  // Where the frame's top-left corner goes; without one the window is centred on its monitor.
  std::optional<Point> position;
  bool resizable = true;
  bool maximizable = true;
  bool visible = true;
  bool focused = true;
  Rgba background;
  // "app:<path>" loads an embedded file from the program's own origin; anything else is a URL.
  std::string start_url;
  std::string user_agent;  // empty: the platform's default
  bool bridge = false;     // inject the page's handle on the core
  bool hide_on_close = false;
  // A read-only address line with the connection's padlock above the page, as in a browser; Esc
  // and Ctrl+W then close the window as its close button does.
  bool address_line = false;
  // Runs in the main frame of every page of the window, before the page's own scripts.
  std::string page_script;
  // Shown instead of the engine's error page when a page cannot load ("app:<path>"; empty: the
  // engine's own). It gets the failed address as its "retry" query parameter.
  std::string offline_page;
};

// Who sent a call: the window, the address its view showed at that moment, and the calling
// document itself as the bridge's private script world sees it (a page cannot change that).
struct CallOrigin {
  std::string window_label;
  std::string page_url;
  std::string document_origin{};  // "scheme://host[:port]", or "null" for an opaque origin
  bool top_frame = false;
};

// Answers one call exactly once, on the main thread. The JSON text is the command's value.
using ReplyFn = std::function<void(Result<std::string> json_or_error)>;
// The platform hands every call from a page to this, on the main thread.
using CallHandler = std::function<void(const CallOrigin& origin, std::string_view name,
                                       std::string_view args_json, ReplyFn reply)>;

// One file served from the program's own origin.
struct Resource {
  std::string bytes;
  std::string content_type;
};
using ResourceProvider = std::function<std::optional<Resource>(std::string_view path)>;

// A decoded image: rows of RGBA pixels, top to bottom, without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// One entry of a menu; a separator has no id and no label.
struct MenuEntry {
  std::string id;
  std::string label;
  bool enabled = true;
  bool separator = false;
  // Chosen when the user activates the icon itself, where the tray host tells the program of that.
  bool on_activate = false;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
using Menu = std::vector<MenuEntry>;

struct TrayIconSettings {
  std::string id;
  // A name from the installed icon theme, preferred where the theme has it; `image` otherwise.
  std::string icon_name;
  Image image;
  bool template_image = false;  // drawn in the panel's own colours where the desktop can
  std::string tooltip;
  Menu menu;
};
// Both run on the main thread. `on_open`: the icon was clicked and its menu is about to open.
struct TrayHandlers {
  std::function<void()> on_open;
  std::function<void(std::string_view id)> on_menu;
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  bool directory = false;  // choose folders instead of files
  bool multiple = false;
  std::optional<std::string> default_path;
};
struct SaveDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
};
enum class MessageKind { info, warning, error };
struct MessageDialogOptions {
  std::optional<std::string> title;
  std::string message;
  MessageKind kind = MessageKind::info;
};
// A dialog answers exactly once, on the main thread, when the user has closed it; nullopt: cancelled.
using PathsAnswer = std::function<void(std::optional<std::vector<std::string>> paths)>;
using PathAnswer = std::function<void(std::optional<std::string> path)>;

struct WindowEvent {
  enum class Kind { focus_changed, resized, moved };
  Kind kind = Kind::resized;
  bool focused = false;  // focus_changed
  Size size;             // resized: the new inner size in logical pixels
  Point position;        // moved: the new place of the window's frame
};
using WindowEventHandler = std::function<void(std::string_view label, const WindowEvent& event)>;
// Whether the system has a network connection, told on every change. Main thread.
using NetworkHandler = std::function<void(bool online)>;

// A page of a window finished loading, with its address. Main thread.
using PageLoadHandler = std::function<void(std::string_view label, std::string_view url)>;
// The user clicked an https link in a window with the bridge that leads away from the program's own
// pages; the window stays where it is and this decides what to do with the address. Main thread.
using LinkHandler = std::function<void(std::string_view url)>;
// The user asked to close a hide_on_close window; the platform has already hidden it. Main thread.
// Every handler installed hears every request and checks the label itself.
using CloseRequestHandler = std::function<void(std::string_view label)>;
// Keys that act on a window with the bridge rather than on its page: Esc, Ctrl+W, Ctrl+Q. The
// handler answers whether it acted; a key it leaves goes on to the page. Main thread.
enum class WindowKey { escape, close, quit };
using WindowKeyHandler = std::function<bool(std::string_view label, WindowKey key)>;
// The JSON text of a script's value ("null" for no value), or the script's error. Main thread.
using ScriptAnswer = std::function<void(Result<std::string> json)>;

// The credential store answers on the main thread; it may have to unlock itself first.
using SecretAnswer = std::function<void(Result<std::optional<std::string>> secret)>;
using SecretDone = std::function<void(const Status& done)>;
// The end of an operation that answers later, on the main thread.
using Done = std::function<void(const Status& done)>;

// A desktop notification. With a `path` (a local file or folder) it offers "Show in folder".
struct NotificationRequest {
  std::string title;
  std::string body;
  std::optional<std::string> path;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  Platform(Platform&&) = delete;
  Platform& operator=(Platform&&) = delete;
  virtual ~Platform() = default;

  // Installed before any window exists.
  virtual void set_call_handler(CallHandler handler) = 0;
  virtual void set_resource_provider(ResourceProvider provider) = 0;

  virtual Status create_window(const WindowSettings& settings) = 0;
  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  // Labels of the live windows that carry the page's handle on the core.
  [[nodiscard]] virtual std::vector<std::string> bridge_windows() const = 0;
  // Runs the page's listeners of `event` in that window. Main thread only.
  virtual void deliver_event(std::string_view label, std::string_view event,
                             std::string_view payload_json) = 0;

  // Queues `task` on the main thread; callable from any thread, also before run().
  virtual void post_to_main(std::function<void()> task) = 0;
  [[nodiscard]] virtual bool on_main_thread() const = 0;
  // Runs `task` on the main thread once `delay` has passed; callable from any thread. The handle
  // cancels it when dropped: keep it, or detach() it when the task must run whatever happens.
  [[nodiscard]] virtual DelayedTask run_on_main_after(std::chrono::milliseconds delay,
                                                      std::function<void()> task) = 0;

  // Runs a program found on the search path with inherited standard streams and waits for it.
  // Answers its exit status, or the reason it could not be started.
  virtual Result<int> run_process(const std::string& program, const std::vector<std::string>& args) = 0;

  // The program's per-user data folder (it may not exist yet).
  [[nodiscard]] virtual std::string user_data_dir() const = 0;
  // The user's configuration folder ($XDG_CONFIG_HOME), shared with other programs.
  [[nodiscard]] virtual std::string user_config_dir() const = 0;
  // Test builds started by a test driver: services may offer test-only operations.
  [[nodiscard]] virtual bool driven_by_automation() const = 0;

  // Window operations, in logical pixels; each fails when no window has the label. Main thread.
  [[nodiscard]] virtual Result<Size> window_inner_size(std::string_view label) const = 0;
  [[nodiscard]] virtual Result<Size> window_outer_size(std::string_view label) const = 0;
  virtual Status set_window_size(std::string_view label, Size size) = 0;
  // The top-left corner of the window's frame; where the windowing system keeps places to itself
  // it reads as the origin and a move does nothing.
  [[nodiscard]] virtual Result<Point> window_position(std::string_view label) const = 0;
  virtual Status move_window(std::string_view label, Point position) = 0;
  [[nodiscard]] virtual Result<bool> window_is_maximized(std::string_view label) const = 0;
  virtual Status unmaximize_window(std::string_view label) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status hide_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  // Focus changes, resizes and moves of every window, on the main thread.
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;
  // The part of the window's monitor not taken by panels, in logical pixels.
  [[nodiscard]] virtual Result<Rect> window_work_area(std::string_view label) const = 0;

  // Connectivity: the handler is called on each change after it is installed.
  virtual void set_network_handler(NetworkHandler handler) = 0;

  // A window's web view: load an address, run a script in the current page. Main thread.
  virtual Status navigate_window(std::string_view label, const std::string& url) = 0;
  virtual void evaluate_in_window(std::string_view label, const std::string& script, ScriptAnswer answer) = 0;
  virtual void set_page_load_handler(PageLoadHandler handler) = 0;
  virtual void set_link_handler(LinkHandler handler) = 0;
  virtual void set_close_request_handler(CloseRequestHandler handler) = 0;
  virtual void set_window_key_handler(WindowKeyHandler handler) = 0;
  // Forgets everything the window's web view keeps for the pages it showed (local and session
  // storage, cookies, IndexedDB, caches), in memory and on disk; `done` runs once the files are gone.
  virtual void clear_site_data(std::string_view label, Done done) = 0;

  // Dialogs, shown over the main window when it exists. Main thread.
  virtual void show_open_dialog(const OpenDialogOptions& options, PathsAnswer answer) = 0;
  virtual void show_save_dialog(const SaveDialogOptions& options, PathAnswer answer) = 0;
  virtual void show_message_dialog(const MessageDialogOptions& options, std::function<void()> closed) = 0;

  // A desktop notification with the application's name and icon; fails when no notification
  // service answers. `on_clicked` runs on the main thread when the user clicks its body.
  virtual Status show_notification(const NotificationRequest& request, std::function<void()> on_clicked) = 0;
  // Plays an event sound of the desktop's sound theme ("complete"); fails when none can be played.
  virtual Status play_event_sound(const std::string& event_id) = 0;
  // Opens a local file or folder with the desktop's default application for it. Main thread.
  virtual Status open_local_path(const std::string& path) = 0;
  // Shows a local file selected in the file manager, or opens its folder where no file manager
  // offers that. Main thread.
  virtual Status show_in_folder(const std::string& path) = 0;

  // The application's one item in the system's credential store. Main thread.
  virtual void read_secret(SecretAnswer answer) = 0;
  virtual void write_secret(const std::string& secret, SecretDone done) = 0;
  virtual void delete_secret(SecretDone done) = 0;

  // The tray (status) icon and its menu. Main thread.
  [[nodiscard]] virtual Result<Image> decode_png(std::span<const std::uint8_t> bytes) const = 0;
  virtual Status create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) = 0;
  [[nodiscard]] virtual bool has_tray_icon(std::string_view id) const = 0;
  virtual Status set_tray_menu(std::string_view id, const Menu& menu) = 0;
  virtual Status set_tray_tooltip(std::string_view id, const std::string& tooltip) = 0;
  virtual Status set_tray_icon(std::string_view id, const std::string& icon_name, const Image& image) = 0;
  // Whether a panel shows tray icons at this moment (a StatusNotifierWatcher on the session bus).
  [[nodiscard]] virtual bool tray_host_present() const = 0;

  // Runs the event loop until quit(); answers the exit code.
  virtual int run() = 0;
  virtual void quit(int exit_code) = 0;
};

}  // namespace corvella::platform
