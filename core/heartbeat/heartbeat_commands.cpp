// SPDX-License-Identifier: MIT
#include "heartbeat/heartbeat_commands.h"

namespace corvella {

void register_heartbeat_commands(bridge::CommandRegistry& registry, const HeartbeatStateSlot& state,
                                 const std::shared_ptr<const bridge::EventBus>& events,
                                 const std::shared_ptr<SleepClock>& clock) {
  registry.add_simple("start_watch_heartbeat",
                      [state, events, clock](const bridge::Args& args) -> Result<bridge::Json> {
                        auto interval_ms = args.optional_u64("intervalMs");
                        if (!interval_ms.ok()) return fail(interval_ms.error());
                        start_watch_heartbeat(state(), heartbeat_interval(interval_ms.value()), clock,
                                              [events] { events->emit_all(kWatchHeartbeatEvent, nullptr); });
                        return bridge::Json(nullptr);
                      });
  registry.add_simple("stop_watch_heartbeat", [state](const bridge::Args&) -> Result<bridge::Json> {
    stop_watch_heartbeat(*state());
    return bridge::Json(nullptr);
  });
}

}  // namespace corvella
