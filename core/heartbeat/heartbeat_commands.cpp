// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat_commands.h"

namespace corvella {

void register_heartbeat_commands(bridge::CommandRegistry& registry, const HeartbeatStateSlot& state,
                                 const std::shared_ptr<const bridge::EventBus>& events,
                                 const std::shared_ptr<platform::Platform>& platform) {
  registry.add_simple(
      "start_watch_heartbeat",
      [state, events, platform = std::weak_ptr(platform)](const bridge::Args& args) -> Result<bridge::Json> {
        // A malformed intervalMs fails the command, while an absent one gives nullopt, which
        // heartbeat_interval maps to the default interval.
        auto interval_ms = args.optional_u64("intervalMs");
        if (!interval_ms.ok()) return fail(interval_ms.failure());
        auto live = platform.lock();
        if (!live) return fail_text("no platform");
        // `state()` is called at run time, not at registration, so the slot may be filled after
        // the commands are added.
        start_watch_heartbeat(state(), *live, heartbeat_interval(interval_ms.value()),
                              [events] { events->emit_all(kWatchHeartbeatEvent, nullptr); });
        return bridge::Json(nullptr);
      });
  registry.add_simple("stop_watch_heartbeat", [state](const bridge::Args&) -> Result<bridge::Json> {
    // Stopping needs no platform, so it works even after the platform is gone.
    stop_watch_heartbeat(*state());
    return bridge::Json(nullptr);
  });
}

}  // namespace corvella
