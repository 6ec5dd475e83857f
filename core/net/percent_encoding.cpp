// SPDX-License-Identifier: MIT
#include "net/percent_encoding.h"

#include <cstddef>

namespace corvella::net {

// Lengths are compared first, so the byte loop never reads past either view.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The size check keeps substr within `text`, and matching is then case-insensitive for ASCII
// letters only.
bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

bool in_encode_set(unsigned char byte, EncodeSet set) {
  // C0 controls, DEL and every non-ASCII byte belong to every set, which is why kC0Control adds
  // nothing beyond this line.
  if (byte < 0x20 || byte > 0x7E) return true;
  const char c = static_cast<char>(byte);
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::kSpecialQuery:
      // Each set below extends an earlier one by recursing into it: kSpecialQuery and kPath build
      // on kQuery, then kUserinfo on kPath, kComponent on kUserinfo, kFormUrlencoded on
      // kComponent.
      return c == '\'' || in_encode_set(byte, EncodeSet::kQuery);
    case EncodeSet::kPath:
      return c == '?' || c == '^' || c == '`' || c == '{' || c == '}' ||
             in_encode_set(byte, EncodeSet::kQuery);
    case EncodeSet::kUserinfo:
      // The range '[' to '^' covers '[', '\', ']' and '^'.
      return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|' ||
             in_encode_set(byte, EncodeSet::kPath);
    case EncodeSet::kComponent:
      return (c >= '$' && c <= '&') || c == '+' || c == ',' || in_encode_set(byte, EncodeSet::kUserinfo);
    case EncodeSet::kFormUrlencoded:
      // The range '\'' to ')' covers the apostrophe and both parentheses.
      return c == '!' || (c >= '\'' && c <= ')') || c == '~' || in_encode_set(byte, EncodeSet::kComponent);
  }
  // Reached only for a value outside the enumerators, which is then encoded.
  return true;
}

// Appends to `out` without clearing it, using uppercase hex: a space under kQuery becomes "%20",
// byte 0xE9 becomes "%E9".
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (in_encode_set(byte, set)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it is copied as is: "%4" stays "%4", while "%41" becomes
    // "A". The result may not be valid UTF-8.
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

namespace {

// Walks `input` as the Encoding Standard's UTF-8 decoder does, so that each maximal ill-formed
// subpart counts as one error, as it would in a browser. `on_valid` gets each well-formed sequence,
// `on_error` is called once per U+FFFD the decoder would produce.
template <class OnValid, class OnError>
void walk_utf8(std::string_view input, OnValid on_valid, OnError on_error) {
  std::size_t start = 0;  // first byte of the sequence being read
  // `needed` and `seen` count continuation bytes; `lower` and `upper` bound only the next one.
  int needed = 0;
  int seen = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (needed == 0) {
      start = i;
      if (byte <= 0x7F) {
        on_valid(input.substr(i, 1));
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // These bounds on the first continuation byte reject overlong forms (E0, F0), surrogates
        // (ED) and values above U+10FFFF (F4).
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        on_error();
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends before this byte, which is read again as a possible start.
      on_error();
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      // Example: "\xE2\x82A" gives one error for E2 82, then 'A' is read again as valid. The lead
      // byte lies before i, so i never underflows.
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      on_valid(input.substr(start, i + 1 - start));
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of the input counts as one error.
  if (needed != 0) on_error();
}

}  // namespace

// Returns false and leaves `out` untouched when the input is ASCII or already well-formed. Only
// the second walk writes, replacing `out` with each error as U+FFFD.
bool repair_utf8(std::string_view input, std::string& out) {
  bool ascii = true;
  for (const char c : input) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return false;
  bool ill_formed = false;
  walk_utf8(
      input, [](std::string_view) {}, [&] { ill_formed = true; });
  if (!ill_formed) return false;
  out.clear();
  walk_utf8(
      input, [&](std::string_view sequence) { out += sequence; }, [&] { out += "\xEF\xBF\xBD"; });
  return true;
}

}  // namespace corvella::net
