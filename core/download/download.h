// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/attempt.h"
#include "download/download_args.h"
#include "net/http_client.h"
#include "util/result.h"

namespace corvella::download {

inline constexpr int kAttempts = 4;
inline constexpr std::chrono::milliseconds kPauseStep{400};
inline constexpr std::chrono::milliseconds kProgressInterval{250};

// Runs downloads: checks, at most one at a time per local path, up to four attempts with growing
// pauses between them. The pauses are timers, not sleeping workers.
class Downloader : public std::enable_shared_from_this<Downloader> {
 public:
  // Runs `task` on a worker after `delay` (zero: as soon as a worker is free).
  using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;
  using Done = std::function<void(Result<DownloadOutcome>)>;
  using Progress = std::function<void(const std::string& local_path, std::uint64_t received,
                                      std::optional<std::uint64_t> total)>;

  // `progress` hears from each running download at most four times a second.
  Downloader(net::HttpClientConfig http, std::string service_domain, Schedule schedule,
             Progress progress = {});
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;
  Downloader(Downloader&&) = delete;
  Downloader& operator=(Downloader&&) = delete;
  ~Downloader();

  void start(DownloadArgs args, Done done);
  // Cancels every queued or running download of the path; true when there was one. Each fails
  // with "Download cancelled" and leaves no temporary file.
  bool cancel(const std::string& local_path);
  // Cancels every download, as at quit.
  void cancel_all();

 private:
  struct PathQueues;
  struct Call;
  void attempt(std::shared_ptr<Call> call, int number, Done done);

  net::HttpClientConfig http_;
  std::string service_domain_;
  Schedule schedule_;
  Progress progress_;
  std::unique_ptr<PathQueues> queues_;
};

}  // namespace corvella::download
