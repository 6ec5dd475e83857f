// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvella::net {

// Reads a body as text in the character set its Content-Type names (UTF-8 when none is named),
// answering UTF-8 in which every undecodable byte sequence became U+FFFD.
[[nodiscard]] std::string decode_body_text(std::string_view bytes, std::string_view content_type);

// Whether decode_body_text reads a body of this Content-Type as UTF-8, and so hands well-formed
// UTF-8 back unchanged.
[[nodiscard]] bool reads_as_utf8(std::string_view content_type);

}  // namespace corvella::net
