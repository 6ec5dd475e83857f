// SPDX-License-Identifier: MIT
#include "tray/tray_menu.h"

namespace corvella {

namespace {

std::string pause_text(const TrayStatus& status, std::int64_t now_ms) {
  return pause_end_text(static_cast<std::int64_t>(status.pausedUntil), now_ms);
}

std::string status_label(const TrayStatus& status, std::int64_t now_ms) {
  if (status.paused()) return "Downloader: Paused " + pause_text(status, now_ms);
  if (status.waitingForNetwork && status.signedIn) return "Downloader: Waiting for network";
  if (status.watching) return "Downloader: Active";
  if (status.signedIn) return "Downloader: Stopped";
  return "Downloader: Not signed in";
}

std::string count_label(const TrayStatus& status) {
  return std::to_string(status.sessionCount) + (status.sessionCount == 1 ? " file" : " files") +
         " downloaded this session";
}

}  // namespace

platform::Menu build_tray_menu(const TrayStatus& status, std::int64_t now_ms) {
  platform::Menu menu;
  menu.push_back({"tray_status", status_label(status, now_ms), false, false});
  menu.push_back({"tray_count", count_label(status), false, false});
  menu.push_back({"", "", false, true});
  if (status.paused()) {
    menu.push_back({"start", "Resume watching", true, false});
    menu.push_back({"stop", "Stop watching", true, false});
  } else if (status.watching) {
    menu.push_back({"pause_hour", "Pause for 1 hour", true, false});
    menu.push_back({"pause_tomorrow", "Pause until tomorrow", true, false});
    menu.push_back({"stop", "Stop watching", true, false});
  } else if (status.signedIn) {
    // Shown but greyed while the saved settings lack a folder: the window is where to choose one.
    menu.push_back({"start", "Start watching", status.canStart, false});
  }
  menu.push_back({"show", "Open window\u2026", true, false, true});
  menu.push_back({"quit", "Quit", true, false});
  return menu;
}

std::string tray_tooltip(std::string_view product_name, const TrayStatus& status, std::int64_t now_ms) {
  std::string name(product_name);
  if (status.paused()) return name + " \u2014 Paused " + pause_text(status, now_ms);
  if (status.waitingForNetwork && status.signedIn) return name + " \u2014 Waiting for network";
  if (status.watching) {
    return name + " \u2014 Active (" + std::to_string(status.sessionCount) + " downloaded)";
  }
  if (status.signedIn) return name + " \u2014 Stopped";
  return name;
}

}  // namespace corvella
