// SPDX-License-Identifier: MIT
#include "util/worker_pool.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace corvella {

namespace {
using Clock = std::chrono::steady_clock;

struct Timer {
  Clock::time_point due;
  std::uint64_t order;  // keeps timers with the same deadline in submission order
  WorkerPool::Task task;
  bool operator>(const Timer& other) const {
    return due != other.due ? due > other.due : order > other.order;
  }
};
}  // namespace

struct WorkerPool::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> ready;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;
  std::uint64_t next_order = 0;
  bool stopping = false;
  bool hurrying = false;  // stop(): every delayed task is due
  bool joined = false;
  std::vector<std::thread> threads;

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      const auto now = Clock::now();
      while (!timers.empty() && (hurrying || timers.top().due <= now)) {
        // priority_queue::top is const; the task is moved out just before the pop discards it.
        ready.push_back(std::move(
            const_cast<Timer&>(timers.top()).task));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        timers.pop();
      }
      if (!ready.empty()) {
        Task task = std::move(ready.front());
        ready.pop_front();
        lock.unlock();
        task();
        lock.lock();
        continue;
      }
      if (stopping) return;
      if (timers.empty()) {
        wake.wait(lock);
      } else {
        // A copy: wait_until reads the deadline again after waking, by which time a submit_after
        // on another thread may have reallocated the queue under a reference.
        const Clock::time_point due = timers.top().due;
        wake.wait_until(lock, due);
      }
    }
  }
};

WorkerPool::WorkerPool(std::size_t threads) : impl_(std::make_unique<Impl>()) {
  if (threads == 0) threads = 1;
  impl_->threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i)
    impl_->threads.emplace_back([impl = impl_.get()] { impl->work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->hurrying = true;
  }
  impl_->wake.notify_all();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
  std::lock_guard lock(impl_->mutex);
  impl_->joined = true;
}

void WorkerPool::submit(Task task) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->joined) return;
    impl_->ready.push_back(std::move(task));
  }
  impl_->wake.notify_one();
}

void WorkerPool::submit_after(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->joined) return;
    impl_->timers.push(Timer{Clock::now() + delay, impl_->next_order++, std::move(task)});
  }
  // Every idle worker may be waiting for a later deadline; one of them must re-check.
  impl_->wake.notify_all();
}

}  // namespace corvella
