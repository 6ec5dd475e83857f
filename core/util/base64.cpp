// SPDX-License-Identifier: MIT
#include "util/base64.h"

#include <array>
#include <cstdint>

namespace corvella {

namespace {
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

Failure invalid_symbol(unsigned char byte, std::size_t offset) {
  return fail_text("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}
}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  // Symbols first, so that a stray character is reported where it stands, whatever the length.
  std::size_t symbols = text.size();
  while (symbols > 0 && text[symbols - 1] == '=') --symbols;
  for (std::size_t i = 0; i < symbols; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (kTable[byte] == kInvalid) return invalid_symbol(byte, i);
  }
  const std::size_t padding = text.size() - symbols;
  if (symbols % 4 == 1) return fail_text("Invalid input length: " + std::to_string(symbols));
  if (padding > 2 || (symbols + padding) % 4 != 0) {
    // Padding that cannot belong to the last group: "=" at a position where a symbol must stand.
    if (padding > 2 || symbols % 4 == 0) return invalid_symbol('=', symbols);
    return fail_text("Invalid padding");
  }

  std::string out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    buffer = (buffer << 6) | kTable[static_cast<unsigned char>(text[i])];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // The bits left over must be zero, or two different texts would decode to the same bytes.
  if (bits > 0 && (buffer & ((1U << bits) - 1)) != 0) {
    return fail_text("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[symbols - 1])) +
                     ", offset " + std::to_string(symbols - 1) + ".");
  }
  return out;
}

}  // namespace corvella
