// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvella::net {

// ASCII classification for the URL code. The <cctype> functions follow the C locale, and a URL must
// parse the same whatever locale the process runs under.
constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_alphanumeric(char c) {
  return is_ascii_digit(c) || is_ascii_alpha(c);
}
constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return ascii_lower(c) - 'a' + 10;
}
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);

// The URL Standard's percent-encode sets; each one contains the one before it.
enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// Whether the byte must be percent-encoded under `set`. Every byte of a non-ASCII code point's
// UTF-8 form is in every set, so working on bytes gives the same result as on code points.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `input` (UTF-8) to `out`, percent-encoding the bytes that are in `set`.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set);

// Decodes every "%" followed by two hex digits; any other "%" stays as it is. Works on bytes.
std::string percent_decode(std::string_view input);

// Replaces each ill-formed UTF-8 sequence with U+FFFD, the way a decoder that does not fail
// would. Returns false (and leaves `out` untouched) when `input` is already well-formed.
bool repair_utf8(std::string_view input, std::string& out);

}  // namespace corvella::net
