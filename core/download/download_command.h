// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "download/download.h"

namespace corvella::download {

void register_download_command(bridge::CommandRegistry& registry, std::shared_ptr<Downloader> downloader);

// The client settings of a download: 30 s to connect, 180 s without progress, 10 redirects, and
// only the program's built-in roots.
[[nodiscard]] net::HttpClientConfig download_client_config();

}  // namespace corvella::download
