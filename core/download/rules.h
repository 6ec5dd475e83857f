// SPDX-License-Identifier: MIT
// The fixed rules of downloads, shared by the local commands: which local paths may be written,
// which hosts belong to the service, which failures are worth another attempt.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::download {

// Non-empty, absolute, and no ".." component. Answers the path unchanged.
[[nodiscard]] Result<std::string> validate_local_path(std::string_view path);

// True when `path` names something strictly inside the folder `root`, compared by whole names
// ("/a/bc" is not inside "/a/b"; "." and repeated slashes do not count). Both already valid.
[[nodiscard]] bool is_below(std::string_view path, std::string_view root);

// The service's registered domain itself or any subdomain of it (compared as written: the URL
// parser has already lowered and ASCII-encoded the host).
[[nodiscard]] bool is_service_host(std::string_view host, std::string_view service_domain);

// The service domain itself or its "www." host; nothing else.
[[nodiscard]] bool is_proxy_host(std::string_view host, std::string_view service_domain);

// True when the failure text holds one of the phrases that mark a passing network or server fault.
[[nodiscard]] bool is_transient_failure(std::string_view text);

}  // namespace corvella::download
