// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/args.h"
#include "net/http_client.h"
#include "net/url.h"
#include "util/result.h"

namespace corvella::download {

// The command's argument object. An absent key and null mean the same.
struct DownloadArgs {
  std::string localPath;                     // NOLINT(readability-identifier-naming): the page's own keys
  std::string downloadUrl;                   // NOLINT(readability-identifier-naming)
  std::string authMode;                      // NOLINT(readability-identifier-naming)
  std::optional<std::string> accessToken;    // NOLINT(readability-identifier-naming)
  std::optional<std::string> serverUrl;      // NOLINT(readability-identifier-naming)
  std::optional<std::string> apiKey;         // NOLINT(readability-identifier-naming)
  std::optional<std::int64_t> expectedSize;  // NOLINT(readability-identifier-naming)
};

[[nodiscard]] Result<DownloadArgs> read_download_args(const bridge::Args& args);

enum class AuthMode { direct, proxied };

// A download whose local path and address passed every check; nothing has been sent yet.
struct CheckedDownload {
  DownloadArgs args;
  net::Url url;
  AuthMode mode;
};

// The path and address checks, in their fixed order. The first failure is the answer.
[[nodiscard]] Result<CheckedDownload> check_download(DownloadArgs args, std::string_view service_domain);

// One attempt: credentials, request, status, size checks, the ".part" file and the rename.
// Blocks the calling thread; run it on a worker.
[[nodiscard]] Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                                 std::string_view service_domain);

// "/a/b/report.pdf" -> "/a/b/report.pdf.part"; a path without a final name uses "download".
[[nodiscard]] std::string part_path_for(const std::string& local_path);

inline constexpr int kAttempts = 4;
inline constexpr std::chrono::milliseconds kPauseStep{400};

// Runs downloads: checks, at most one at a time per local path, up to four attempts with growing
// pauses between them. The pauses are timers, not sleeping workers.
class Downloader : public std::enable_shared_from_this<Downloader> {
 public:
  // Runs `task` on a worker after `delay` (zero: as soon as a worker is free).
  using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;
  using Done = std::function<void(Status)>;

  Downloader(net::HttpClientConfig http, std::string service_domain, Schedule schedule);
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;
  Downloader(Downloader&&) = delete;
  Downloader& operator=(Downloader&&) = delete;
  ~Downloader();

  void start(DownloadArgs args, Done done);

 private:
  struct PathQueues;
  void attempt(std::shared_ptr<const CheckedDownload> download, int number, Done done);

  net::HttpClientConfig http_;
  std::string service_domain_;
  Schedule schedule_;
  std::unique_ptr<PathQueues> queues_;
};

}  // namespace corvella::download
