// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "net/url.h"
#include "util/result.h"

namespace corvella::services {

// Whether the page may send a request to `url`. Each pattern is the host part of
// "https://<host>/**": a host, "*." + a domain for every subdomain of it, and an optional ":port"
// (without one, only the default port). Fails with the texts the page shows.
[[nodiscard]] Status check_request_allowed(std::string_view url_text,
                                           std::span<const std::string_view> patterns);

}  // namespace corvella::services
