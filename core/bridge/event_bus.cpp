// SPDX-License-Identifier: MIT
#include "bridge/event_bus.h"

namespace corvella::bridge {

namespace {
std::string to_json_text(const Json& payload) {
  return payload.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

void EventBus::emit_all(std::string event, const Json& payload) const {
  deliver({}, std::move(event), to_json_text(payload));
}

void EventBus::emit_to(std::string label, std::string event, const Json& payload) const {
  deliver(std::move(label), std::move(event), to_json_text(payload));
}

// An empty label means every window. Windows are looked up at delivery time, on the main thread,
// so a window closed in the meantime is simply skipped. The task waits in the platform's own queue,
// so it holds the platform weakly: a delivery still queued at the end must not keep it alive.
void EventBus::deliver(std::string label, std::string event, std::string payload_json) const {
  auto task = [weak = std::weak_ptr(platform_), label = std::move(label), event = std::move(event),
               payload = std::move(payload_json)] {
    auto platform = weak.lock();
    if (!platform) return;
    for (const auto& window : platform->bridge_windows()) {
      if (label.empty() || window == label) platform->deliver_event(window, event, payload);
    }
  };
  if (platform_->on_main_thread()) {
    task();
  } else {
    platform_->post_to_main(std::move(task));
  }
}

}  // namespace corvella::bridge
