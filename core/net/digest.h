// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvella::net {

// SHA-256 of the bytes, as 64 lower-case hex digits. The page compares answers by it, so it must
// not be a hash two different listings could share by chance or by design.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace corvella::net
