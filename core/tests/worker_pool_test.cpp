// SPDX-License-Identifier: MIT
#include "util/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvella {
namespace {

using namespace std::chrono_literals;

class Log {
 public:
  void add(int value) {
    std::lock_guard lock(mutex_);
    values_.push_back(value);
    changed_.notify_all();
  }
  bool await(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return values_.size() >= count; });
  }
  std::vector<int> values() {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> values_;
};

TEST(WorkerPoolTest, ADelayedTaskHoldsNoWorkerWhileItWaits) {
  Log log;
  WorkerPool pool(1);
  pool.submit_after(150ms, [&] { log.add(2); });
  pool.submit([&] { log.add(1); });
  ASSERT_TRUE(log.await(2));
  EXPECT_EQ(log.values(), (std::vector<int>{1, 2}));
}

TEST(WorkerPoolTest, DelayedTasksRunInDeadlineOrder) {
  Log log;
  WorkerPool pool(2);
  pool.submit_after(120ms, [&] { log.add(3); });
  pool.submit_after(10ms, [&] { log.add(1); });
  pool.submit_after(60ms, [&] { log.add(2); });
  ASSERT_TRUE(log.await(3));
  EXPECT_EQ(log.values(), (std::vector<int>{1, 2, 3}));
}

TEST(WorkerPoolTest, TasksRunOffTheCallersThreadAndAllFinishBeforeDestruction) {
  std::atomic<int> done{0};
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  {
    WorkerPool pool(3);
    for (int i = 0; i < 100; ++i) {
      pool.submit([&] {
        if (std::this_thread::get_id() == caller) on_caller = true;
        ++done;
      });
    }
  }
  EXPECT_EQ(done, 100);
  EXPECT_FALSE(on_caller);
}

// At quit nothing waits for its time: what was queued and what was delayed both run, in deadline
// order after the queue, and a task submitted afterwards is dropped.
TEST(WorkerPoolTest, StopRunsQueuedAndDelayedTasksAtOnceThenRefusesMore) {
  Log log;
  WorkerPool pool(1);
  pool.submit_after(2h, [&] { log.add(3); });
  pool.submit_after(1h, [&] { log.add(2); });
  pool.submit([&] { log.add(1); });
  pool.stop();
  EXPECT_EQ(log.values(), (std::vector<int>{1, 2, 3}));
  pool.submit([&] { log.add(4); });
  pool.submit_after(0ms, [&] { log.add(5); });
  pool.stop();
  EXPECT_EQ(log.values(), (std::vector<int>{1, 2, 3}));
}

// A destroyed pool drops what is not due yet: only stop() hurries delayed tasks.
TEST(WorkerPoolTest, DestructionDropsDelayedTasksThatAreNotDue) {
  Log log;
  {
    WorkerPool pool(1);
    pool.submit_after(1h, [&] { log.add(2); });
    pool.submit([&] { log.add(1); });
  }
  EXPECT_EQ(log.values(), (std::vector<int>{1}));
}

// Workers sleep on the earliest deadline while other threads keep growing the timer queue, which
// reallocates it under them. Meant to be run under AddressSanitizer.
TEST(WorkerPoolTest, SchedulingTimersFromManyThreadsWhileWorkersWaitIsSafe) {
  constexpr int kThreads = 8;
  constexpr int kTimersEach = 400;
  std::atomic<int> ran{0};
  {
    WorkerPool pool(4);
    // Far-off timers keep every worker waiting on a deadline while the queue grows.
    for (int i = 0; i < 4; ++i) pool.submit_after(1h, [] {});
    std::vector<std::thread> schedulers;
    for (int t = 0; t < kThreads; ++t) {
      schedulers.emplace_back([&pool, &ran, t] {
        for (int i = 0; i < kTimersEach; ++i) {
          pool.submit_after(std::chrono::milliseconds((i * 7 + t) % 5), [&ran] { ++ran; });
          if (i % 50 == 0) std::this_thread::yield();
        }
      });
    }
    for (auto& scheduler : schedulers) scheduler.join();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ran < kThreads * kTimersEach && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(ran, kThreads * kTimersEach);
}

}  // namespace
}  // namespace corvella
