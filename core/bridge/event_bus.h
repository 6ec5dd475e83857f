// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "bridge/reply.h"
#include "platform/platform.h"

namespace corvella::bridge {

// Sends named events to the pages. Safe from any thread: the delivery itself always happens on
// the main thread, in every window that carries the page's handle.
class EventBus {
 public:
  explicit EventBus(std::shared_ptr<platform::Platform> platform) : platform_(std::move(platform)) {}

  void emit_all(std::string event, const Json& payload) const;
  void emit_to(std::string label, std::string event, const Json& payload) const;

 private:
  void deliver(std::string label, std::string event, std::string payload_json) const;

  // Shared, because threads other than the main one (the heartbeat, workers) may emit until the end.
  std::shared_ptr<platform::Platform> platform_;
};

}  // namespace corvella::bridge
