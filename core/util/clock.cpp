// SPDX-License-Identifier: MIT
#include "util/clock.h"

#include <condition_variable>
#include <mutex>

namespace corvella {

bool SteadySleepClock::sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate never holds: only the deadline or the stop request ends the wait.
  (void)woken.wait_until(lock, stop, std::chrono::steady_clock::now() + duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace corvella
