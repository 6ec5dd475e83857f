// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace corvella {

// A fixed set of threads for work that must not block the main thread. Delayed tasks wait in a
// timer queue, not on a worker, so a pause between attempts never holds up other work.
class WorkerPool {
 public:
  using Task = std::function<void()>;

  explicit WorkerPool(std::size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  WorkerPool(WorkerPool&&) = delete;
  WorkerPool& operator=(WorkerPool&&) = delete;
  // Runs what is queued and due, drops delayed tasks that are not due yet, and joins the threads.
  ~WorkerPool();

  // Ends the pool at quit, once its work was told to cancel: what is queued runs, delayed tasks
  // run at once instead of at their time (so a cancelled retry cleans up rather than being lost),
  // and the threads are joined. Later submits are dropped. Safe to call more than once.
  void stop();

  void submit(Task task);
  void submit_after(std::chrono::milliseconds delay, Task task);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvella
