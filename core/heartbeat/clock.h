// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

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
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

class SteadySleepClock final : public SleepClock {
 public:
  void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace corvella
