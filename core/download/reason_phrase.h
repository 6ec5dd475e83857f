// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvella::download {

// The standard reason phrase of an HTTP status, or "<unknown status code>".
[[nodiscard]] std::string_view reason_phrase(long status);

}  // namespace corvella::download
