// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_platform.h"

#include <algorithm>
#include <cstdio>

#include "platform/gtk/gtk_dev_trust.h"
#include "platform/gtk/gtk_languages.h"
#include "platform/gtk/gtk_platform_impl.h"
#include "platform/posix/files.h"

namespace corvella::platform::gtk {

namespace {
// The session bus answers in milliseconds; a bus that does not answer at all must not hold the start.
constexpr std::chrono::milliseconds kTrayHostFirstAnswer{2000};
}  // namespace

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
  if (!context_) return fail_text("cannot create the web context");
  use_desktop_languages(context_.get());

  webkit_web_context_register_uri_scheme(context_.get(), kAppScheme, &GtkPlatform::on_scheme_request, this,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context_.get());
  // A secure origin gives the page local storage and secure-context APIs like any https page.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkPlatform::on_automation_started),
                     this);
  }

  trust_dev_certificate(context_.get(), options_.dev_certificate_pem, options_.dev_certificate_hosts);

  const auto icon = options_.window_icon_rgba;
  GBytesPtr bytes(g_bytes_new_static(icon.data(), icon.size()));
  auto pixbuf =
      adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, options_.window_icon_side,
                                      options_.window_icon_side, options_.window_icon_side * 4));
  gtk_window_set_default_icon(pixbuf.get());
  // Before any window exists, so that the first page is drawn in the desktop's scheme.
  color_scheme_ = ColorSchemeFollower::start();
  tray_host_ = std::make_unique<TrayHostWatch>(kTrayHostFirstAnswer);
  return {};
}

Status GtkPlatform::create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) {
  if (tray_) return fail_text("a tray icon " + tray_->id() + " already exists");
  // The bus path of the item is made of its id, which may hold no dots.
  std::string app_id = options_.identifier;
  std::replace(app_id.begin(), app_id.end(), '.', '-');
  const std::string icon_dir = std::string(g_get_user_runtime_dir()) + "/" + options_.identifier;
  auto tray = GtkTray::create(settings, std::move(handlers), app_id, icon_dir);
  if (!tray.ok()) return fail(tray.failure());
  tray_ = std::move(tray.value());
  return {};
}

std::vector<std::string> GtkPlatform::bridge_windows() const {
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) {
    if (record->bridge) labels.push_back(label);
  }
  return labels;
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

Result<std::shared_ptr<Platform>> create_gtk_platform(const GtkPlatformOptions& options) {
  g_set_prgname(options.identifier.c_str());
  g_set_application_name(options.app_name.c_str());
  // main has taken the user's locale, all but the numbers: the toolkit would take those too.
  gtk_disable_setlocale();
  // No arguments reach GTK: the program reads none of its own, and neither does the toolkit.
  if (!gtk_init_check(nullptr, nullptr)) return fail_text("cannot open the display");
  auto platform = std::make_shared<GtkPlatform>(options);
  if (auto ready = platform->init(); !ready) return fail(ready.failure());
  return std::shared_ptr<Platform>(std::move(platform));
}

}  // namespace corvella::platform::gtk
