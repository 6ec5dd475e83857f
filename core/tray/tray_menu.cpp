// SPDX-License-Identifier: MIT
#include "tray/tray_menu.h"

#include "platform/posix/translation.h"
#include "util/fill_text.h"

namespace corvella {

namespace {

using platform::tr;
using platform::tr_n;

std::string pause_text(const TrayStatus& status, std::int64_t now_ms) {
  return pause_end_text(static_cast<std::int64_t>(status.pausedUntil), now_ms);
}

std::string status_label(const TrayStatus& status, std::int64_t now_ms) {
  // TRANSLATORS: "Downloader" names the program; %s says until when, e.g. "until 14:05".
  if (status.paused()) return fill_text(tr("Downloader: Paused %s"), {pause_text(status, now_ms)});
  if (status.waitingForNetwork && status.signedIn) return tr("Downloader: Waiting for network");
  if (status.watching) return tr("Downloader: Active");
  if (status.signedIn) return tr("Downloader: Stopped");
  return tr("Downloader: Not signed in");
}

std::string count_label(const TrayStatus& status) {
  return fill_text(
      tr_n("%s file downloaded this session", "%s files downloaded this session", status.sessionCount),
      {std::to_string(status.sessionCount)});
}

}  // namespace

platform::Menu build_tray_menu(const TrayStatus& status, std::int64_t now_ms) {
  platform::Menu menu;
  menu.push_back({"tray_status", status_label(status, now_ms), false, false});
  menu.push_back({"tray_count", count_label(status), false, false});
  menu.push_back({"", "", false, true});
  if (status.paused()) {
    menu.push_back({"start", tr("Resume watching"), true, false});
    menu.push_back({"stop", tr("Stop watching"), true, false});
  } else if (status.watching) {
    menu.push_back({"pause_hour", tr("Pause for 1 hour"), true, false});
    menu.push_back({"pause_tomorrow", tr("Pause until tomorrow"), true, false});
    menu.push_back({"stop", tr("Stop watching"), true, false});
  } else if (status.signedIn) {
    // Shown but greyed while the saved settings lack a folder: the window is where to choose one.
    menu.push_back({"start", tr("Start watching"), status.canStart, false});
  }
  menu.push_back({"show", tr("Open window\u2026"), true, false, true});
  menu.push_back({"quit", tr("Quit"), true, false});
  return menu;
}

std::string tray_tooltip(std::string_view product_name, const TrayStatus& status, std::int64_t now_ms) {
  std::string name(product_name);
  // TRANSLATORS: the first %s is the program's name, the second says until when ("until 14:05").
  if (status.paused()) return fill_text(tr("%s \u2014 Paused %s"), {name, pause_text(status, now_ms)});
  if (status.waitingForNetwork && status.signedIn)
    return fill_text(tr("%s \u2014 Waiting for network"), {name});
  if (status.watching) {
    const std::string count = std::to_string(status.sessionCount);
    return fill_text(
        // TRANSLATORS: the program's name, then how many files it downloaded this session.
        tr_n("%s \u2014 Active (%s downloaded)", "%s \u2014 Active (%s downloaded)", status.sessionCount),
        {name, count});
  }
  if (status.signedIn) return fill_text(tr("%s \u2014 Stopped"), {name});
  return name;
}

}  // namespace corvella
