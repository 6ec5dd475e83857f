// SPDX-License-Identifier: MIT
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// The tray icon as a StatusNotifierItem (libayatana-appindicator). Its menu is exported on the
// session bus; where the desktop shows no such items the program runs on without it being seen.
class GtkTray {
 public:
  // `app_id` names the item on the bus; `icon_dir` is a private folder for the image file that
  // the desktop reads the icon from.
  static Result<std::unique_ptr<GtkTray>> create(const TrayIconSettings& settings, TrayHandlers handlers,
                                                 const std::string& app_id, const std::string& icon_dir);
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;
  GtkTray(GtkTray&&) = delete;
  GtkTray& operator=(GtkTray&&) = delete;
  ~GtkTray();

  [[nodiscard]] const std::string& id() const { return id_; }
  Status set_menu(const Menu& menu);
  Status set_tooltip(const std::string& tooltip);
  // The theme's icon of that name where the theme has one, else `image`.
  Status set_icon(const std::string& icon_name, const Image& image);

 private:
  struct Impl;
  explicit GtkTray(std::unique_ptr<Impl> impl, std::string id);
  std::unique_ptr<Impl> impl_;
  std::string id_;
};

// Whether a panel that shows tray icons (a StatusNotifierWatcher) is on the session bus, as the bus
// tells each time one comes or goes. The icon itself registers again with a panel that comes later.
class TrayHostWatch {
 public:
  // Waits for the bus's first answer, at most `first_answer` (the start of the program needs to
  // know whether to show its window), then watches on the main context: nothing later waits.
  explicit TrayHostWatch(std::chrono::milliseconds first_answer);
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;
  TrayHostWatch(TrayHostWatch&&) = delete;
  TrayHostWatch& operator=(TrayHostWatch&&) = delete;
  ~TrayHostWatch();

  // Any thread.
  [[nodiscard]] bool present() const { return present_.load(); }

 private:
  static void on_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
  static void on_vanished(GDBusConnection* bus, const gchar* name, gpointer self);

  std::atomic<bool> present_{false};
  guint watch_ = 0;
};

[[nodiscard]] Result<Image> decode_png_image(std::span<const std::uint8_t> bytes);

}  // namespace corvella::platform::gtk
