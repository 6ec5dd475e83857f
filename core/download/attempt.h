// SPDX-License-Identifier: MIT
// One attempt at a download: the request, its answer written to the temporary file, the checks of
// what arrived, and the rename over the target.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

#include "download/attempt_errors.h"
#include "download/download_args.h"
#include "download/part_file.h"
#include "net/http_client.h"
#include "util/result.h"

namespace corvella::download {

// What the caller lends one attempt: a cancel flag, a progress report, the local time.
struct AttemptHooks {
  std::shared_ptr<std::atomic<bool>> cancelled;
  ProgressHook progress;
  std::function<std::tm()> local_now;
};

// One attempt: credentials, request (the rest only, when `partial` allows), status, size checks,
// the temporary file, a user's own file kept aside, and the rename made durable. Blocks the
// calling thread.
[[nodiscard]] Result<DownloadOutcome> run_attempt(const CheckedDownload& download,
                                                  const net::HttpClientConfig& http, PartialBody& partial,
                                                  const AttemptHooks& hooks);
// A single attempt from zero, nothing lent.
[[nodiscard]] Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http);

}  // namespace corvella::download
