// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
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
  // The local folder the user chose: links up to it are theirs and followed, none below it.
  std::optional<std::string> localRoot;  // NOLINT(readability-identifier-naming)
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

// What a finished download did besides writing the file.
struct DownloadOutcome {
  // Where a local file that the program had not written (or that was changed since) was kept.
  std::optional<std::string> localCopyPath;  // NOLINT(readability-identifier-naming): the page's key
};

// What the temporary file holds between the attempts of one download, so that the next attempt
// can ask for the rest instead of starting again.
struct PartialBody {
  std::uint64_t bytes = 0;  // in the temporary file
  std::uint64_t total = 0;  // the whole file, as the first answer declared it
  std::string validator;    // that answer's strong ETag, else its Last-Modified
  [[nodiscard]] bool resumable() const { return bytes > 0 && total > bytes && !validator.empty(); }
};

// What the caller lends one attempt: a cancel flag, a progress report, the local time.
struct AttemptHooks {
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
  std::function<std::tm()> local_now;
};

inline constexpr std::string_view kCancelledText = "Download cancelled";

// One attempt: credentials, request (the rest only, when `partial` allows), status, size checks,
// the temporary file, a user's own file kept aside, and the rename made durable. Blocks the
// calling thread.
[[nodiscard]] Result<DownloadOutcome> run_attempt(const CheckedDownload& download,
                                                  const net::HttpClientConfig& http,
                                                  std::string_view service_domain, PartialBody& partial,
                                                  const AttemptHooks& hooks);
// A single attempt from zero, nothing lent.
[[nodiscard]] Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                                 std::string_view service_domain);

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};
// "bytes 100-199/200"; nothing for "*/200", an unknown total or anything malformed.
[[nodiscard]] std::optional<ContentRange> parse_content_range(std::string_view text);

// "report.pdf" at 2026-12-14 10:22 -> "report (local copy 2026-12-14 10-22).pdf"; `number` 2 and
// up tells apart copies made in the same minute.
[[nodiscard]] std::string local_copy_name(std::string_view name, const std::tm& when, int number = 1);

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
