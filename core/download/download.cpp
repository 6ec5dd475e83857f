// SPDX-License-Identifier: MIT
#include "download/download.h"

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

namespace corvella::download {

// Calls for the same local path share its temporary file, so they run one after another. Keys are
// lexically normalised: "/a//b" and "/a/./b" name the same file.
struct Downloader::PathQueues {
  std::mutex mutex;
  std::map<std::string, std::deque<std::function<void()>>> waiting;
  // Every queued or running call of each path, for cancel().
  std::multimap<std::string, std::shared_ptr<std::atomic<bool>>> calls;
};

// One call of the command across its attempts.
struct Downloader::Call {
  CheckedDownload download;
  std::string key;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  PartialBody partial;
  std::chrono::steady_clock::time_point last_progress{};
};

Downloader::Downloader(net::HttpClientConfig http, std::string service_domain, Schedule schedule,
                       Progress progress)
    : http_(std::move(http)),
      service_domain_(std::move(service_domain)),
      schedule_(std::move(schedule)),
      progress_(std::move(progress)),
      queues_(std::make_unique<PathQueues>()) {}

Downloader::~Downloader() = default;

void Downloader::start(DownloadArgs args, Done done) {
  auto checked = check_download(std::move(args), service_domain_);
  if (!checked) {
    done(fail(checked.failure()));
    return;
  }
  auto call = std::make_shared<Call>();
  call->download = std::move(checked.value());
  call->key = std::filesystem::path(call->download.args.localPath).lexically_normal().string();

  auto self = shared_from_this();
  // Releases the path when the download is over and starts the next one waiting for it.
  auto finish = [self, call, done = std::move(done)](Result<DownloadOutcome> result) {
    std::function<void()> next;
    {
      std::lock_guard lock(self->queues_->mutex);
      auto [first, last] = self->queues_->calls.equal_range(call->key);
      for (auto it = first; it != last; ++it) {
        if (it->second == call->cancelled) {
          self->queues_->calls.erase(it);
          break;
        }
      }
      auto& queue = self->queues_->waiting[call->key];
      if (queue.empty()) {
        self->queues_->waiting.erase(call->key);
      } else {
        next = std::move(queue.front());
        queue.pop_front();
      }
    }
    // A failed call leaves nothing behind: the next call starts afresh.
    if (!result && call->partial.bytes > 0) remove_part_file(call->download.args);
    if (next) self->schedule_(std::chrono::milliseconds(0), std::move(next));
    done(std::move(result));
  };
  auto run = [self, call, finish = std::move(finish)] { self->attempt(call, 1, finish); };

  {
    std::lock_guard lock(queues_->mutex);
    queues_->calls.emplace(call->key, call->cancelled);
    auto [entry, first] = queues_->waiting.try_emplace(call->key);
    if (!first) {
      entry->second.push_back(std::move(run));
      return;
    }
  }
  schedule_(std::chrono::milliseconds(0), std::move(run));
}

bool Downloader::cancel(const std::string& local_path) {
  const std::string key = std::filesystem::path(local_path).lexically_normal().string();
  std::lock_guard lock(queues_->mutex);
  auto [first, last] = queues_->calls.equal_range(key);
  bool any = false;
  for (auto it = first; it != last; ++it) {
    any = any || !it->second->load();
    it->second->store(true);
  }
  return any;
}

void Downloader::cancel_all() {
  std::lock_guard lock(queues_->mutex);
  for (auto& [key, cancelled] : queues_->calls) cancelled->store(true);
}

void Downloader::attempt(std::shared_ptr<Call> call, int number, Done done) {
  if (call->cancelled->load()) {
    done(fail(cancelled_error()));
    return;
  }
  AttemptHooks hooks;
  hooks.cancelled = call->cancelled;
  if (progress_) {
    hooks.progress = [this, call](std::uint64_t received, std::optional<std::uint64_t> total) {
      const auto now = std::chrono::steady_clock::now();
      if (now - call->last_progress < kProgressInterval) return;
      call->last_progress = now;
      progress_(call->download.args.localPath, received, total);
    };
  }
  auto result = run_attempt(call->download, http_, call->partial, hooks);
  // Retried by the kind of failure, never by its words: a server's text may say anything.
  if (result.ok() || number == kAttempts || !result.failure().transient || call->cancelled->load()) {
    if (!result.ok() && call->cancelled->load()) result = fail(cancelled_error());
    done(std::move(result));
    return;
  }
  auto self = shared_from_this();
  schedule_(kPauseStep * number, [self, call = std::move(call), number, done = std::move(done)]() mutable {
    self->attempt(std::move(call), number + 1, std::move(done));
  });
}

}  // namespace corvella::download
