// SPDX-License-Identifier: MIT
// Which hosts belong to the service. Hosts are compared as written: the URL parser has already
// lowered and ASCII-encoded them.
#pragma once

#include <string_view>

namespace corvella::download {

// The service's registered domain itself or any subdomain of it.
[[nodiscard]] bool is_service_host(std::string_view host, std::string_view service_domain);

// The service domain itself or its "www." host; nothing else.
[[nodiscard]] bool is_proxy_host(std::string_view host, std::string_view service_domain);

}  // namespace corvella::download
