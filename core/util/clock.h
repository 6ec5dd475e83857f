// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <stop_token>

namespace corvella {

// What a timing thread sleeps through. Injected, so that tests advance time instead of waiting.
class SleepClock {
 public:
  SleepClock() = default;
  SleepClock(const SleepClock&) = delete;
  SleepClock& operator=(const SleepClock&) = delete;
  SleepClock(SleepClock&&) = delete;
  SleepClock& operator=(SleepClock&&) = delete;
  virtual ~SleepClock() = default;

  // Returns once the whole duration has passed, however often the sleep is interrupted.
  void sleep_for(std::chrono::milliseconds duration) { (void)sleep_unless_stopped(duration, {}); }
  // As sleep_for, but returns false as soon as a stop is requested on `stop`, so a sleeping
  // thread can be ended at once instead of sleeping out its interval.
  virtual bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

class SteadySleepClock final : public SleepClock {
 public:
  bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) override;
};

}  // namespace corvella
