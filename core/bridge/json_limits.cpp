// SPDX-License-Identifier: MIT
#include "bridge/json_limits.h"

namespace corvella::bridge {

bool nests_deeper_than(std::string_view json_text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : json_text) {
    if (in_string) {
      // A backslash escapes exactly the next character, so \" never closes the string early.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // With limit 2, the text "[{[" returns true at its third bracket, without reading further.
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Stray closers at depth zero are ignored, so the unsigned count cannot wrap.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace corvella::bridge
