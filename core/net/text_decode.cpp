// SPDX-License-Identifier: MIT
#include "net/text_decode.h"

#include <cstdint>

#include "net/percent_encoding.h"

namespace corvella::net {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The whole header is lower-cased first, so "Charset=UTF-8" and "charset=utf-8" match alike. The
// value ends at the first space or ";", and one pair of surrounding quotes is dropped. Example:
// "text/html; Charset=\"ISO-8859-1\"" gives "iso-8859-1". A header without "charset=" gives
// "utf-8".
std::string charset_of(std::string_view content_type) {
  std::string lower;
  for (char c : content_type) lower.push_back(ascii_lower(c));
  const auto at = lower.find("charset=");
  if (at == std::string::npos) return "utf-8";
  // 8 is the length of "charset=".
  std::string value = lower.substr(at + 8);
  value = value.substr(0, value.find_first_of(" ;"));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// Writes at most three bytes. The only caller passes single bytes 0 to 255, so at most two are
// written. Example: 0xE9 gives 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    // After 0xE0 the second byte must be at least 0xA0, which rejects overlong three-byte forms.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    // After 0xF0 the second byte must be at least 0x90, which rejects overlong forms. After 0xF4
    // it must be at most 0x8F, which keeps code points at or below U+10FFFF.
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input counts as ill-formed.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool is_single_byte(std::string_view charset) {
  return charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "windows-1252";
}
}  // namespace

bool reads_as_utf8(std::string_view content_type) {
  return !is_single_byte(charset_of(content_type));
}

std::string decode_body_text(std::string_view bytes, std::string_view content_type) {
  const std::string charset = charset_of(content_type);
  std::string out;
  out.reserve(bytes.size());
  if (is_single_byte(charset)) {
    // Each byte becomes the code point with the same number, so this path never emits a
    // replacement.
    for (char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
    return out;
  }
  // Everything else is read as UTF-8, the character set of every service this program talks to.
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence_length(bytes);
    // Only one byte is skipped, and the next byte is tried as a new lead. Example: "\xE2\x82A"
    // gives two replacements, one for each of the first two bytes, then "A".
    if (length == 0) {
      out.append(kReplacement);
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace corvella::net
