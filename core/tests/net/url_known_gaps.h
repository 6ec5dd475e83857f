// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

namespace corvella::net::testdata {

// The shared test vectors on which the parser knowingly differs from the URL Standard, each with its
// reason. Every entry is a host that the parser rejects ("invalid domain") although the standard
// accepts it; none gives a different host. The vector tests check that each entry still differs,
// so an entry cannot outlive its reason; url_differential.mjs reads the same table through
// url_cli --known-gaps.
struct KnownGap {
  std::string_view file;   // the vector file, e.g. "urltestdata.json"
  std::string_view input;  // the vector's "input", exactly
  std::string_view reason;
};

inline constexpr std::string_view kIdna2008Symbols =
    "libidn2 checks code points against IDNA2008, which disallows symbols such as U+2603 (snowman) and "
    "U+2020 (dagger) that UTS #46 allows, and it has no switch to turn that off";

inline constexpr std::string_view kIdna2008SymbolAndLength =
    "libidn2 checks code points against IDNA2008, which disallows U+2020 (dagger), and refuses a label "
    "whose ASCII form is longer than 63 octets; UTS #46 as the URL Standard uses it allows both";

inline constexpr std::array<KnownGap, 5> kKnownGaps{{
    {"urltestdata.json", "ftp://%e2%98%83", kIdna2008Symbols},
    {"urltestdata.json", "https://%e2%98%83", kIdna2008Symbols},
    {"toascii.json", "a\u2020--", kIdna2008Symbols},
    {"toascii.json", "-\u2020", kIdna2008Symbols},
    {"toascii.json", "x01234567890123456789012345678901234567890123456789012345678901\u2020",
     kIdna2008SymbolAndLength},
}};

inline const KnownGap* find_known_gap(std::string_view file, std::string_view input) {
  for (const auto& gap : kKnownGaps) {
    if (gap.file == file && gap.input == input) return &gap;
  }
  return nullptr;
}

}  // namespace corvella::net::testdata
