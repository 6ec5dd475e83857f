// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace corvella::platform {

// The task a timer runs once. Cancelling drops it; after cancel() returns it never starts, though
// a cancel from another thread may come while it runs on the main thread.
class TimedTask {
 public:
  explicit TimedTask(std::function<void()> task) : task_(std::move(task)) {}

  void run() {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      task = std::move(task_);
      task_ = nullptr;
    }
    if (task) task();
  }
  void cancel() {
    std::function<void()> dropped;
    {
      const std::lock_guard lock(mutex_);
      dropped = std::move(task_);
      task_ = nullptr;
    }
  }  // what the task holds is released outside the lock: it may own the handle that cancels it
  // Neither run nor cancelled yet.
  [[nodiscard]] bool pending() {
    const std::lock_guard lock(mutex_);
    return static_cast<bool>(task_);
  }

 private:
  std::mutex mutex_;
  std::function<void()> task_;
};

// Owns a task that waits for its time on the main thread. Dropping the handle or cancel() keeps
// the task from running; detach() lets it run with nobody holding it.
class DelayedTask {
 public:
  DelayedTask() = default;
  explicit DelayedTask(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  DelayedTask(const DelayedTask&) = delete;
  DelayedTask& operator=(const DelayedTask&) = delete;
  DelayedTask(DelayedTask&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  DelayedTask& operator=(DelayedTask&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ~DelayedTask() { cancel(); }

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  void detach() { cancel_ = nullptr; }

 private:
  std::function<void()> cancel_;
};

}  // namespace corvella::platform
