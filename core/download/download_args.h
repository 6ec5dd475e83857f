// SPDX-License-Identifier: MIT
// The download command's arguments: decoded from the page's object, then checked before anything
// is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/args.h"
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

// A download whose local path, address and credentials passed every check; nothing has been sent yet.
struct CheckedDownload {
  DownloadArgs args;
  net::Url url;
  AuthMode mode;
};

// The path, address and credential checks, in their fixed order. The first failure is the answer.
[[nodiscard]] Result<CheckedDownload> check_download(DownloadArgs args, std::string_view service_domain);

}  // namespace corvella::download
