// SPDX-License-Identifier: MIT
#include "services/network_service.h"

#include "bridge/access.h"

namespace corvella::services {

void forward_network_changes(const std::shared_ptr<platform::Platform>& platform,
                             const std::shared_ptr<const bridge::EventBus>& events) {
  // A weak reference keeps the bus from owning the platform in a cycle.
  platform->set_network_handler([weak = std::weak_ptr<const bridge::EventBus>(events)](bool online) {
    if (auto bus = weak.lock()) {
      bus->emit_to(std::string(bridge::kMainWindowLabel), kNetworkChangedEvent,
                   bridge::Json{{"online", online}});
    }
  });
}

}  // namespace corvella::services
