// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella {

// RFC 4648 Base64 with the standard alphabet and "=" padding, strictly: no white space, canonical
// trailing bits. Failures are one of "Invalid symbol {byte}, offset {offset}.", "Invalid input
// length: {length}", "Invalid last symbol {byte}, offset {offset}." and "Invalid padding".
[[nodiscard]] Result<std::string> decode_base64(std::string_view text);

}  // namespace corvella
