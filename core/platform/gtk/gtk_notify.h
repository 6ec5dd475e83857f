// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// Desktop notifications through libnotify, with the application's name and icon. A notification
// stays alive here until the desktop closes it, so that its actions can still be answered.
class DesktopNotifier {
 public:
  DesktopNotifier(std::string app_name, std::string identifier);
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;
  DesktopNotifier(DesktopNotifier&&) = delete;
  DesktopNotifier& operator=(DesktopNotifier&&) = delete;
  ~DesktopNotifier();

  // Fails when no notification daemon answers.
  Status show(const NotificationRequest& request, std::function<void()> on_clicked);

 private:
  struct Shown;
  std::string app_name_;
  std::string identifier_;
  std::list<std::unique_ptr<Shown>> shown_;
};

// Shows a file or folder in the file manager (org.freedesktop.FileManager1), or opens the folder
// that holds it where no file manager offers that.
void show_in_folder(const std::string& path);

// Opens a local file or folder with the desktop's default application for its type.
Status open_with_default_app(const std::string& path);

}  // namespace corvella::platform::gtk
