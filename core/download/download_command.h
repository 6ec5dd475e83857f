// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "download/download.h"

namespace corvella::download {

// `download_remote_file` and `cancel_download`.
void register_download_command(bridge::CommandRegistry& registry, std::shared_ptr<Downloader> downloader);

// The payload of the "download-progress" event.
[[nodiscard]] bridge::Json progress_payload(const std::string& local_path, std::uint64_t received,
                                            std::optional<std::uint64_t> total);

// Downloads from a fast link fill large buffers; libcurl's default of 16 KiB costs a call per 16 KiB.
inline constexpr std::size_t kTransferReceiveBuffer = 512 * 1024;

// The client settings of a download: 30 s to connect, 180 s without progress, 10 redirects, and
// only the program's built-in roots.
[[nodiscard]] net::HttpClientConfig download_client_config();
// The same, with a receive buffer for file bodies.
[[nodiscard]] net::HttpClientConfig transfer_client_config();

}  // namespace corvella::download
