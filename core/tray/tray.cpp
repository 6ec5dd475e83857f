// SPDX-License-Identifier: MIT
#include "tray/tray.h"

#include <cstdio>

#include "bridge/access.h"
#include "embed/embedded_files.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

namespace corvella {

namespace {

TrayStatus read_status(TrayState& state) {
  std::lock_guard lock(state.lock);
  return state.status;
}

// The glyph of a state; the window icon stands in when it cannot be decoded.
Result<platform::Image> tray_image(platform::Platform& platform, TrayIconState state) {
  const auto fallback_rgba = embed::default_window_icon_rgba();
  const int fallback_side = embed::kDefaultWindowIconSide;
  auto decoded = platform.decode_png(tray_icon_png(state));
  if (decoded.ok()) return decoded;
  std::fprintf(stderr, "tray icon load failed: %s\n", decoded.error().c_str());
  const auto side = static_cast<std::size_t>(fallback_side);
  if (fallback_side <= 0 || fallback_rgba.size() != side * side * 4) return fail_text("app icon missing");
  return platform::Image{fallback_side, fallback_side, {fallback_rgba.begin(), fallback_rgba.end()}};
}

}  // namespace

Status create_tray(const TrayWiring& wiring) {
  auto platform = wiring.platform.lock();
  if (!platform) return fail_text("Tray icon not found");
  const TrayStatus start = read_status(*wiring.state);
  const TrayIconState state = tray_icon_state(start);
  auto image = tray_image(*platform, state);
  if (!image.ok()) return fail(image.failure());

  platform::TrayIconSettings settings;
  settings.id = kTrayIconId;
  settings.icon_name = tray_icon_name(state);
  settings.image = std::move(image.value());
  settings.template_image = true;
  settings.tooltip = wiring.state->product_name;
  settings.menu = build_tray_menu(start);
  platform::TrayHandlers handlers;
  handlers.on_open = [wiring] { handle_tray_open(wiring); };
  handlers.on_menu = [wiring](std::string_view id) { handle_tray_menu(wiring, id); };
  return platform->create_tray_icon(settings, std::move(handlers));
}

Status refresh_tray(platform::Platform& platform, std::string_view product_name, const TrayStatus& status) {
  if (!platform.has_tray_icon(kTrayIconId)) return fail_text("Tray icon not found");
  if (auto set = platform.set_tray_menu(kTrayIconId, build_tray_menu(status)); !set) return set;
  if (auto set = platform.set_tray_tooltip(kTrayIconId, tray_tooltip(product_name, status)); !set) return set;
  const TrayIconState state = tray_icon_state(status);
  auto image = tray_image(platform, state);
  if (!image.ok()) return fail(image.failure());
  return platform.set_tray_icon(kTrayIconId, tray_icon_name(state), image.value());
}

void handle_tray_open(const TrayWiring& wiring) {
  if (auto events = wiring.events.lock()) events->emit_all(kTrayMenuOpenEvent, nullptr);
  auto platform = wiring.platform.lock();
  if (!platform) return;
  // Redrawn from what the page last said, even when no page is left to answer the event.
  (void)refresh_tray(*platform, wiring.state->product_name, read_status(*wiring.state));
}

void handle_tray_menu(const TrayWiring& wiring, std::string_view id) {
  auto platform = wiring.platform.lock();
  if (!platform) return;
  if (id == "show") {
    const std::string main(bridge::kMainWindowLabel);
    // A closed main window is gone for good; the entry then does nothing.
    if (!platform->has_window(main)) return;
    (void)platform->show_window(main);
    (void)platform->focus_window(main);
  } else if (id == "start") {
    // The page starts with its saved settings, or ends the pause, and then sends the new status.
    if (auto events = wiring.events.lock()) events->emit_all(kTrayStartRequestEvent, nullptr);
  } else if (id == "pause_hour" || id == "pause_tomorrow") {
    const PauseKind kind = id == "pause_hour" ? PauseKind::one_hour : PauseKind::until_tomorrow;
    const std::int64_t until = pause_end(kind, wiring.now_ms(), wiring.pause_length);
    if (auto events = wiring.events.lock())
      events->emit_all(kTrayPauseRequestEvent, bridge::Json{{"until", until}});
  } else if (id == "stop") {
    // The page stops watching and then sends the new status; the core changes nothing itself.
    if (auto events = wiring.events.lock()) events->emit_all(kTrayStopRequestEvent, nullptr);
  } else if (id == "quit") {
    platform->quit(0);
  }
}

}  // namespace corvella
