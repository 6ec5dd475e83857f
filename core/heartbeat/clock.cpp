// SPDX-License-Identifier: MIT
#include "heartbeat/clock.h"

#include <thread>

namespace corvella {

void SteadySleepClock::sleep_for(std::chrono::milliseconds duration) {
  // `sleep_until` may return early, so it is called again toward the same deadline until the
  // steady clock reaches it.
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

}  // namespace corvella
