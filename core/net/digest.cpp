// SPDX-License-Identifier: MIT
#include "net/digest.h"

#include <openssl/evp.h>

#include <array>

namespace corvella::net {

std::string sha256_hex(std::string_view bytes) {
  // The buffer is sized for the largest digest OpenSSL can produce; `length` reports how much of
  // it SHA-256 actually filled.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // If OpenSSL fails, an empty string is returned instead of hex digits.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high nibble comes first, so byte 0xA7 becomes "a7".
    text.push_back(kHex[digest[i] >> 4U]);
    text.push_back(kHex[digest[i] & 0x0fU]);
  }
  return text;
}

}  // namespace corvella::net
