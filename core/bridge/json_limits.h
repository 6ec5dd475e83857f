// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace corvella::bridge {

// Deeper than anything the page sends; parsing, copying and writing JSON recurse once per level,
// so nothing deeper may reach them.
inline constexpr std::size_t kMaxJsonNesting = 64;
// Far above the largest document the page stores, far below what would stall the main thread.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{8} << 20;

// Whether arrays and objects in the JSON text nest deeper than `limit` levels (the outermost
// array or object is level 1). Reads the text once, without recursion, and stops at the first
// level past the limit; brackets inside strings do not count. Malformed text is left to the parser.
[[nodiscard]] bool nests_deeper_than(std::string_view json_text, std::size_t limit);

}  // namespace corvella::bridge
