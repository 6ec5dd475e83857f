// SPDX-License-Identifier: MIT
#include "tray/tray_menu.h"

#include "app/build_config.h"

namespace corvella {

namespace {

std::string status_label(const TrayStatus& status) {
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

platform::Menu build_tray_menu(const TrayStatus& status) {
  platform::Menu menu;
  menu.push_back({"tray_status", status_label(status), false, false});
  menu.push_back({"tray_count", count_label(status), false, false});
  menu.push_back({"", "", false, true});
  if (status.watching) menu.push_back({"stop", "Stop watching", true, false});
  menu.push_back({"show", "Open window\u2026", true, false});
  menu.push_back({"quit", "Quit", true, false});
  return menu;
}

std::string tray_tooltip(const TrayStatus& status) {
  std::string name(build::kProductName);
  if (status.waitingForNetwork && status.signedIn) return name + " \u2014 Waiting for network";
  if (status.watching) {
    return name + " \u2014 Active (" + std::to_string(status.sessionCount) + " downloaded)";
  }
  if (status.signedIn) return name + " \u2014 Stopped";
  return name;
}

}  // namespace corvella
