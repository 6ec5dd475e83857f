// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

#include "util/clock.h"

namespace corvella::testing {

// Time that moves only when the test says so. Sleeping threads wake when advance() passes their
// deadline; the test can wait until a given number of sleeps have begun.
class ManualClock final : public SleepClock {
 public:
  bool sleep_unless_stopped(std::chrono::milliseconds duration, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    const auto deadline = now_ + duration;
    requested_.push_back(duration);
    changed_.notify_all();
    const bool woke = changed_.wait(lock, stop, [&] { return now_ >= deadline || released_; });
    return woke && !released_;  // released: as if stopped, so no thread loops on a dead clock
  }

  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    changed_.notify_all();
  }

  // Wakes every sleeper for good, so no thread outlives the test asleep.
  void release_all() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Waits (in real time, bounded) until `count` sleeps have begun since the clock was made.
  bool await_sleeps(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requested_.size() >= count; });
  }

  std::vector<std::chrono::milliseconds> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::milliseconds now_{0};
  std::vector<std::chrono::milliseconds> requested_;
  bool released_ = false;
};

// Counts beats from any thread and lets the test wait for them.
class BeatCounter {
 public:
  void beat() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool await(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

}  // namespace corvella::testing
