// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bridge/reply.h"

namespace corvella::signin {

// A sign-in result worth handing to the page: an error of any kind, or an access token at one of
// the three depths the provider's messages use.
[[nodiscard]] bool is_oauth_completion(const bridge::Json& value);

// "%" and two hex digits become the byte they name; any other "%" stays. Bytes that do not form
// UTF-8 leave the text as it was.
[[nodiscard]] std::string percent_decode_text(std::string_view text);

// The completion a captured text carries (its "data" member when it has one), or nullopt.
[[nodiscard]] std::optional<bridge::Json> completion_from_text(std::string_view text);

// The probe's answer is the JSON text of what the script returned: a string literal is decoded;
// anything else loses its surrounding double quotes.
[[nodiscard]] std::string unwrap_probe_result(std::string_view json);

// The first `limit` characters of `text` for the log, with every long run of token characters
// masked: a text that is not a completion may still hold a working token.
[[nodiscard]] std::string masked_preview(std::string_view text, std::size_t limit = 120);

}  // namespace corvella::signin
