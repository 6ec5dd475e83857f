// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string_view>

#include "bridge/command_registry.h"
#include "net/http_client.h"

namespace corvella::services {

// "http.fetch" and "http.cancel": requests the page sends through the core, on the workers, to
// addresses of the allow-list only (every redirect included).
void register_http_service(bridge::CommandRegistry& registry, net::HttpClientConfig config,
                           std::span<const std::string_view> allow_list);

}  // namespace corvella::services
