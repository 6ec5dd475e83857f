// SPDX-License-Identifier: MIT
// The errors of one attempt, each with its kind and whether another attempt may do better. What
// a server wrote is quoted in the message but never decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/http_client.h"
#include "util/error.h"

namespace corvella::download {

inline constexpr std::string_view kCancelledText = "Download cancelled";

[[nodiscard]] Error cancelled_error();

// "Download failed (404 Not Found — body)". Only a gateway that could not reach storage (502) or
// a server that is briefly away (503) is worth another attempt.
[[nodiscard]] Error status_error(long status, std::optional<std::string_view> body);

// A request that ended without a whole answer. `head_status` is the status of the answer whose
// body broke off (0: no head); `refusal` is the sink's own error when it refused.
[[nodiscard]] Error transfer_error(const net::HttpFailure& failure, long head_status,
                                   const std::optional<Error>& refusal);

// A body that ended before its announced length.
[[nodiscard]] Error short_body_error(std::uint64_t received, std::uint64_t announced);
// A whole body whose size is not the size the listing gave.
[[nodiscard]] Error size_mismatch_error(std::uint64_t received, std::uint64_t expected);
[[nodiscard]] Error empty_error();

}  // namespace corvella::download
