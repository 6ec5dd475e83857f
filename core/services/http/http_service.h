// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "bridge/command_registry.h"
#include "net/http_client.h"

namespace corvella::services {

// "http.fetch" and "http.cancel": requests the page sends through the core, on the workers, to
// addresses of the allow-list only (every redirect included). Answers what cancels every request,
// running or still to come, for the quit.
[[nodiscard]] std::function<void()> register_http_service(bridge::CommandRegistry& registry,
                                                          net::HttpClientConfig config,
                                                          std::span<const std::string_view> allow_list);

}  // namespace corvella::services
