// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "util/result.h"

struct ca_context;

namespace corvella::platform::gtk {

// Event sounds of the desktop's sound theme through libcanberra, which picks the theme, the
// sound server and the user's "event sounds off" setting itself.
class EventSounds {
 public:
  explicit EventSounds(std::string app_name, std::string identifier);
  EventSounds(const EventSounds&) = delete;
  EventSounds& operator=(const EventSounds&) = delete;
  EventSounds(EventSounds&&) = delete;
  EventSounds& operator=(EventSounds&&) = delete;
  ~EventSounds();

  // Fails when no sound can be played (no sound server, no theme file). After a failure the next
  // minute's sounds fail at once: probing a machine without sound writes its own noise each time.
  Status play(const std::string& event_id);

 private:
  std::string app_name_;
  std::string identifier_;
  std::mutex lock_;
  ca_context* context_ = nullptr;  // made on the first play
  std::chrono::steady_clock::time_point quiet_until_;
  std::string last_error_;
};

}  // namespace corvella::platform::gtk
