// SPDX-License-Identifier: MIT
#include "util/worker_pool.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvella
