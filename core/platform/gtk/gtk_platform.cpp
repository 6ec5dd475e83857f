// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

#include "bridge/access.h"
#include "embed/embedded_files.h"
#include "platform/gtk/bridge_scripts.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_color_scheme.h"
#include "platform/gtk/gtk_dev_trust.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_languages.h"
#include "platform/gtk/gtk_network.h"
#include "platform/gtk/gtk_notify.h"
#include "platform/gtk/gtk_secret.h"
#include "platform/gtk/gtk_signin.h"
#include "platform/gtk/gtk_site_data.h"
#include "platform/gtk/gtk_sound.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/gtk_window_ops.h"
#include "platform/posix/files.h"
#include "platform/posix/process.h"

namespace corvella::platform::gtk {

namespace {

constexpr const char* kScheme = "corvella";
constexpr const char* kAppOriginPrefix = "corvella://app";

GdkRGBA to_gdk(const Rgba& color) {
  return GdkRGBA{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

std::string start_address(const std::string& start_url) {
  // "app:/index.html" names an embedded file.
  if (start_url.rfind("app:", 0) == 0) return kAppOriginPrefix + start_url.substr(4);
  return start_url;
}

class GtkPlatform;

std::optional<WindowKey> window_key(const GdkEventKey* event) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (key == GDK_KEY_Escape && modifiers == 0) return WindowKey::escape;
  if (modifiers != GDK_CONTROL_MASK) return std::nullopt;
  if (key == GDK_KEY_w) return WindowKey::close;
  if (key == GDK_KEY_q) return WindowKey::quit;
  return std::nullopt;
}

struct WindowRecord {
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  bool bridge = false;
  GtkPlatform* platform = nullptr;
};

class GtkPlatform final : public Platform {
 public:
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
  [[nodiscard]] bool has_window(std::string_view label) const override {
    return windows_.contains(std::string(label));
  }
  [[nodiscard]] std::vector<std::string> bridge_windows() const override;
  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override;

  void post_to_main(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  Result<int> run_process(const std::string& program, const std::vector<std::string>& args) override {
    return run_process_and_wait(program, args);
  }

  int run() override {
    gtk_main();
    return exit_code_;
  }
  void quit(int exit_code) override {
    exit_code_ = exit_code;
    gtk_main_quit();
  }

  [[nodiscard]] std::string user_data_dir() const override {
    return std::string(g_get_user_data_dir()) + "/" + options_.identifier;
  }
  [[nodiscard]] std::string user_config_dir() const override { return g_get_user_config_dir(); }
  [[nodiscard]] bool driven_by_automation() const override { return options_.automation; }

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
  [[nodiscard]] Result<bool> window_is_maximized(std::string_view label) const override {
    auto* window = find_window(label);
    if (window == nullptr) return no_window(label);
    return gtk_window_is_maximized(window) != FALSE;
  }
  Status unmaximize_window(std::string_view label) override {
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
  void set_network_handler(NetworkHandler handler) override {
    network_ = std::make_unique<NetworkWatch>(std::move(handler));
  }

  Status navigate_window(std::string_view label, const std::string& url) override {
    auto* view = find_view(label);
    if (view == nullptr) return no_window(label);
    webkit_web_view_load_uri(view, url.c_str());
    return {};
  }
  void evaluate_in_window(std::string_view label, const std::string& script, ScriptAnswer answer) override {
    auto* view = find_view(label);
    if (view == nullptr) return answer(no_window(label));
    evaluate_for_json(view, script, std::move(answer));
  }
  void set_page_load_handler(PageLoadHandler handler) override { page_loads_ = std::move(handler); }
  void set_link_handler(LinkHandler handler) override { links_ = std::move(handler); }
  void set_close_request_handler(CloseRequestHandler handler) override {
    close_requests_.push_back(std::move(handler));
  }
  void set_window_key_handler(WindowKeyHandler handler) override { window_keys_ = std::move(handler); }
  void clear_site_data(std::string_view label, Done done) override {
    auto* view = find_view(label);
    if (view == nullptr) return done(no_window(label));
    gtk::clear_site_data(view, std::move(done));
  }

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
  Status show_in_folder(const std::string& path) override {
    gtk::show_in_folder(path);
    return {};
  }

  void read_secret(SecretAnswer answer) override { secret_.read(std::move(answer)); }
  void write_secret(const std::string& secret, SecretDone done) override {
    secret_.write(secret, std::move(done));
  }
  void delete_secret(SecretDone done) override { secret_.remove(std::move(done)); }

  [[nodiscard]] Result<Image> decode_png(std::span<const std::uint8_t> bytes) const override {
    return decode_png_image(bytes);
  }
  Status create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) override;
  [[nodiscard]] bool has_tray_icon(std::string_view id) const override { return tray_ && tray_->id() == id; }
  Status set_tray_menu(std::string_view id, const Menu& menu) override {
    if (!has_tray_icon(id)) return fail("no tray icon " + std::string(id));
    return tray_->set_menu(menu);
  }
  Status set_tray_tooltip(std::string_view id, const std::string& tooltip) override {
    if (!has_tray_icon(id)) return fail("no tray icon " + std::string(id));
    return tray_->set_tooltip(tooltip);
  }
  Status set_tray_icon(std::string_view id, const std::string& icon_name, const Image& image) override {
    if (!has_tray_icon(id)) return fail("no tray icon " + std::string(id));
    return tray_->set_icon(icon_name, image);
  }
  [[nodiscard]] bool tray_host_present() const override { return tray_host_on_bus(); }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer record);
  static void on_window_destroyed(GtkWidget* widget, gpointer record);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer record);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

  [[nodiscard]] GtkWindow* find_window(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
  }
  [[nodiscard]] WebKitWebView* find_view(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second->view;
  }
  static Failure no_window(std::string_view label) {
    return fail("no window labelled " + std::string(label));
  }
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

  GtkPlatformOptions options_;
  std::thread::id main_thread_ = std::this_thread::get_id();
  GObjectPtr<WebKitWebContext> context_;
  CallHandler call_handler_;
  ResourceProvider resources_;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  WindowEventHandler window_events_;
  PageLoadHandler page_loads_;
  LinkHandler links_;
  std::vector<CloseRequestHandler> close_requests_;
  WindowKeyHandler window_keys_;
  DesktopNotifier notifier_{options_.app_name, options_.identifier};
  EventSounds sounds_{options_.app_name, options_.identifier};
  SecretItem secret_{options_.identifier + ".Session", options_.app_name + " session"};
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<NetworkWatch> network_;
  std::unique_ptr<ColorSchemeFollower> color_scheme_;
  int exit_code_ = 0;
};

Status GtkPlatform::init() {
  // Everything the web views keep (local storage above all) lives in the program's own data
  // folder, not in one named after the executable.
  const std::string data_root = std::string(g_get_user_data_dir()) + "/" + options_.identifier;
  const std::string cache_root = std::string(g_get_user_cache_dir()) + "/" + options_.identifier;
  // Tokens live in there: owner-only, also when an earlier version made it readable to others.
  for (const auto& root : {data_root, cache_root}) {
    if (auto private_folder = make_owner_only(root); !private_folder) {
      std::fprintf(stderr, "cannot make %s private: %s\n", root.c_str(), private_folder.error().c_str());
    }
  }
  const std::string data_dir = data_root + "/webview";
  const std::string cache_dir = cache_root + "/webview";
  auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                       "base-cache-directory", cache_dir.c_str(), nullptr));
  context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (!context_) return fail("cannot create the web context");
  use_desktop_languages(context_.get());

  webkit_web_context_register_uri_scheme(context_.get(), kScheme, &GtkPlatform::on_scheme_request, this,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context_.get());
  // A secure origin gives the page local storage and secure-context APIs like any https page.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkPlatform::on_automation_started),
                     this);
  }

  trust_dev_certificate(context_.get(), options_.dev_certificate_pem, options_.dev_certificate_hosts);

  const auto icon = embed::default_window_icon_rgba();
  GBytesPtr bytes(g_bytes_new_static(icon.data(), icon.size()));
  auto pixbuf =
      adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, embed::kDefaultWindowIconSide,
                                      embed::kDefaultWindowIconSide, embed::kDefaultWindowIconSide * 4));
  gtk_window_set_default_icon(pixbuf.get());
  // Before any window exists, so that the first page is drawn in the desktop's scheme.
  color_scheme_ = ColorSchemeFollower::start();
  return {};
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkPlatform*>(self)->serve(request);
}

void GtkPlatform::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Resource> resource;
  if (resources_ && uri != nullptr && g_str_has_prefix(uri, kAppOriginPrefix) && path != nullptr) {
    resource = resources_(path);
  }
  if (!resource) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path != nullptr ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes stay in their string; GLib frees the string when the response is done with it.
  auto body = std::make_unique<std::string>(std::move(resource->bytes));
  const char* data = body->data();
  const std::size_t length = body->size();
  const auto size = static_cast<gint64>(length);
  GBytesPtr bytes(g_bytes_new_with_free_func(
      data, length, [](gpointer text) { delete static_cast<std::string*>(text); }, body.release()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), resource->content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void GtkPlatform::install_bridge(WebKitUserContentManager* content) {
  // Only documents of the embedded files get the handle and the relay.
  const std::string pattern = std::string(kAppOriginPrefix) + "/*";
  const char* const allow_list[] = {pattern.c_str(), nullptr};
  auto* handle = webkit_user_script_new(kPageHandleScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, handle);
  webkit_user_script_unref(handle);
  auto* relay = webkit_user_script_new_for_world(kRelayScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld,
                                                 allow_list, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
}

Status GtkPlatform::create_window(const WindowSettings& settings) {
  if (has_window(settings.label)) return fail("a window labelled " + settings.label + " already exists");
  auto record = std::make_unique<WindowRecord>();
  record->label = settings.label;
  record->bridge = settings.bridge;
  record->platform = this;
  // Each window has its own content manager: nothing of the bridge may leak into another window.
  record->content = adopt(webkit_user_content_manager_new());
  if (!settings.page_script.empty()) add_page_script(record->content.get(), settings.page_script);
  if (settings.bridge) {
    install_bridge(record->content.get());
    g_signal_connect(record->content.get(),
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(&GtkPlatform::on_script_message), record.get());
  }

  // clang-format off
  record->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
      "web-context", context_.get(),
      "user-content-manager", record->content.get(),
      "is-controlled-by-automation", options_.automation && settings.bridge ? TRUE : FALSE,
      nullptr));
  // clang-format on
  if (record->view == nullptr) return fail("cannot create the web view of window " + settings.label);
  if (settings.bridge && !options_.automation) {
    // The program's own page is small and still. Drawn without the GPU compositor its web process
    // holds about 45 MiB less, and the first screen shows sooner. Under WebDriver the engine keeps
    // its default: its screenshots never answer in this mode.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(record->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (!settings.user_agent.empty()) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(record->view), settings.user_agent.c_str());
  }
  const GdkRGBA background = to_gdk(settings.background);
  webkit_web_view_set_background_color(record->view, &background);
  if (settings.bridge) {
    g_signal_connect(record->view, "decide-policy", G_CALLBACK(&GtkPlatform::on_decide_policy), record.get());
    // A refused navigation must not leave an error page of the foreign address in its place.
    g_signal_connect(
        record->view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) -> gboolean {
          return uri != nullptr && !bridge::is_app_url(uri) ? TRUE : FALSE;
        }),
        nullptr);
  }

  record->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (record->window == nullptr) return fail("cannot create window " + settings.label);
  auto* window = GTK_WINDOW(record->window);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.size.width, settings.size.height);
  GdkGeometry limits{};
  limits.min_width = settings.min_size.width;
  limits.min_height = settings.min_size.height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(record->view));

  if (!settings.maximizable) {
    // Ask the window manager not to offer maximizing; where one does it anyway, undo it.
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                       gdk_window_set_functions(
                           gtk_widget_get_window(widget),
                           static_cast<GdkWMFunction>(GDK_FUNC_RESIZE | GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE |
                                                      GDK_FUNC_CLOSE));
                     }),
                     nullptr);
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* event, gpointer) {
                       if ((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
                         gtk_window_unmaximize(GTK_WINDOW(widget));
                       }
                       return FALSE;
                     }),
                     nullptr);
  }
  if (record->bridge) {
    // Connected on the window, so that these keys are seen before the web view hands them to the page.
    g_signal_connect(window, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) {
                       auto* pressed = static_cast<WindowRecord*>(data);
                       const auto key = window_key(event);
                       if (!key || !pressed->platform->window_keys_) return FALSE;
                       const std::string label = pressed->label;
                       return pressed->platform->window_keys_(label, *key) ? TRUE : FALSE;
                     }),
                     record.get());
  }
  if (settings.hide_on_close) {
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) {
                       gtk_widget_hide(widget);
                       auto* closing = static_cast<WindowRecord*>(data);
                       // A handler may end the loop or destroy windows; the label outlives the record.
                       const std::string label = closing->label;
                       const auto handlers = closing->platform->close_requests_;
                       for (const auto& handler : handlers) handler(label);
                       return TRUE;
                     }),
                     record.get());
  }
  if (!settings.offline_page.empty())
    show_on_load_failure(record->view, start_address(settings.offline_page));
  watch_page_loads(record->view, [this, label = settings.label](const std::string& url) {
    if (page_loads_) page_loads_(label, url);
  });
  g_signal_connect(window, "destroy", G_CALLBACK(&GtkPlatform::on_window_destroyed), record.get());
  watch_window_events(window, [this, label = settings.label](const WindowEvent& event) {
    if (window_events_) window_events_(label, event);
  });
  if (options_.automation && settings.bridge) {
    // WebDriver closes windows through the view.
    g_signal_connect(record->view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                     }),
                     nullptr);
  }

  const std::string address = start_address(settings.start_url);
  webkit_web_view_load_uri(record->view, address.c_str());
  if (settings.visible) {
    gtk_widget_show_all(record->window);
    if (settings.focused) gtk_window_present(window);
  } else {
    gtk_widget_show(GTK_WIDGET(record->view));
  }
  windows_.emplace(settings.label, std::move(record));
  return {};
}

Status GtkPlatform::create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) {
  if (tray_) return fail("a tray icon " + tray_->id() + " already exists");
  // The bus path of the item is made of its id, which may hold no dots.
  std::string app_id = options_.identifier;
  std::replace(app_id.begin(), app_id.end(), '.', '-');
  const std::string icon_dir = std::string(g_get_user_runtime_dir()) + "/" + options_.identifier;
  auto tray = GtkTray::create(settings, std::move(handlers), app_id, icon_dir);
  if (!tray.ok()) return fail(tray.error());
  tray_ = std::move(tray.value());
  return {};
}

void GtkPlatform::on_window_destroyed(GtkWidget*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  // Erasing frees the record; nothing may touch it afterwards.
  record->platform->windows_.erase(record->label);
}

std::vector<std::string> GtkPlatform::bridge_windows() const {
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) {
    if (record->bridge) labels.push_back(label);
  }
  return labels;
}

void GtkPlatform::deliver_event(std::string_view label, std::string_view event,
                                std::string_view payload_json) {
  auto it = windows_.find(std::string(label));
  if (it == windows_.end() || !it->second->bridge) return;
  // The relay checks the document's origin as well; this spares a foreign page even the call.
  const char* uri = webkit_web_view_get_uri(it->second->view);
  if (uri == nullptr || !bridge::is_app_url(uri)) return;
  const std::string script = "window.__corvellaDeliver && window.__corvellaDeliver(" +
                             nlohmann::json(std::string(event)).dump() + ", " + std::string(payload_json) +
                             ");";
  webkit_web_view_evaluate_javascript(it->second->view, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

void GtkPlatform::post_to_main(std::function<void()> task) {
  auto* boxed =
      new std::function<void()>(std::move(task));  // NOLINT(cppcoreguidelines-owning-memory): freed by GLib
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

gboolean GtkPlatform::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  record->platform->handle_message(*record, value, reply);
  return TRUE;
}

void GtkPlatform::handle_message(WindowRecord& record, JSCValue* value, WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  auto context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  auto answer = [reply, context = std::shared_ptr<JSCContext>(context.release(), GObjectUnref{})](
                    Result<std::string> result) {
    if (result.ok()) {
      auto text = adopt(jsc_value_new_string(context.get(), result.value().c_str()));
      webkit_script_message_reply_return_value(reply, text.get());
    } else {
      // A NUL would end the C string early and cut the text there; it is shown escaped instead.
      std::string text;
      for (const char c : result.error()) {
        if (c == '\0') {
          text += "\\u0000";
        } else {
          text += c;
        }
      }
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    webkit_script_message_reply_unref(reply);
  };

  if (!jsc_value_is_string(value) || !call_handler_) {
    answer(fail("malformed call"));
    return;
  }
  // The relay's own envelope: the sender as its private world saw it, the name, and the arguments
  // as JSON text, which the registry checks for size and depth before parsing.
  GCharPtr text(jsc_value_to_string(value));
  auto message = nlohmann::json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
  if (!message.is_object() || !message.contains("name") || !message["name"].is_string() ||
      !message.contains("args") || !message["args"].is_string() || !message.contains("origin") ||
      !message["origin"].is_string() || !message.contains("topFrame") || !message["topFrame"].is_boolean()) {
    answer(fail("malformed call"));
    return;
  }
  // The view's address at the moment of the call: a window navigated elsewhere loses its access.
  const char* uri = webkit_web_view_get_uri(record.view);
  const CallOrigin origin{record.label, uri != nullptr ? uri : "", message["origin"].get<std::string>(),
                          message["topFrame"].get<bool>()};
  call_handler_(origin, message["name"].get<std::string>(), message["args"].get<std::string>(),
                std::move(answer));
}

// Windows with the bridge show the program's own pages and nothing else. WebKit does not tell a
// navigation of the top frame from one of a sub-frame until the response, so the top frame's
// document of another origin is refused there, before it is shown; an https link the user clicked
// goes to the link handler instead, and no navigation ever opens a new window.
gboolean GtkPlatform::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (uri != nullptr && bridge::is_app_url(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  const std::string address = uri != nullptr ? uri : "";
  const bool ours = bridge::is_app_url(address);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && ours) return FALSE;
  const bool clicked =
      webkit_navigation_action_get_navigation_type(navigation) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(navigation) != FALSE;
  if (clicked && !ours && address.rfind("https://", 0) == 0 && record->platform->links_) {
    webkit_policy_decision_ignore(decision);
    record->platform->links_(address);
    return TRUE;
  }
  // Sub-frames may load other origins: their documents get neither the handle nor the relay.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void GtkPlatform::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, platform->options_.app_name.c_str());
  guint64 major = 0;
  guint64 minor = 0;
  guint64 micro = 0;
  std::sscanf(platform->options_.app_version.c_str(), "%lu.%lu.%lu", &major, &minor,
              &micro);  // NOLINT(cert-err34-c)
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkPlatform::on_automation_create_view), self);
}

// The driver asks for a browsing context; it gets the main window's view, the one under test.
WebKitWebView* GtkPlatform::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  for (const auto& [label, record] : platform->windows_) {
    if (record->bridge) return record->view;
  }
  return nullptr;
}

}  // namespace

Result<std::shared_ptr<Platform>> create_gtk_platform(const GtkPlatformOptions& options) {
  g_set_prgname(options.identifier.c_str());
  g_set_application_name(options.app_name.c_str());
  // No arguments reach GTK: the program reads none of its own, and neither does the toolkit.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  auto platform = std::make_shared<GtkPlatform>(options);
  if (auto ready = platform->init(); !ready) return fail(ready.error());
  return std::shared_ptr<Platform>(std::move(platform));
}

}  // namespace corvella::platform::gtk
