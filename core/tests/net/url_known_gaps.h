// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

namespace corvella::net::testdata {

// The URL test vectors on which the parser knowingly differs from the URL Standard, each with its
// reason. Every entry is a host that the parser rejects ("invalid domain") although the standard
// accepts it; none gives a different host. The vector tests check that each entry still differs,
// so an entry cannot outlive its reason; url_differential.mjs reads the same table through
// url_cli --known-gaps.
struct KnownGap {
  std::string_view file;   // the vector file, e.g. "urltestdata.json"
  std::string_view input;  // the vector's "input", exactly
  std::string_view reason;
};

// Empty: the parser follows the Standard on every vector. A new entry needs its reason.
inline constexpr std::array<KnownGap, 0> kKnownGaps{};

inline const KnownGap* find_known_gap(std::string_view file, std::string_view input) {
  for (const auto& gap : kKnownGaps) {
    if (gap.file == file && gap.input == input) return &gap;
  }
  return nullptr;
}

}  // namespace corvella::net::testdata
