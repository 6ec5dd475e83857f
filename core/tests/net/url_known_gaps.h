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

// Vectors whose expectation the Standard has since changed (the vendored files predate it), each
// with the result the Standard gives today and the section that changed it. The vector tests hold
// the parser to `now`, so an entry is a requirement, not a pass.
struct SupersededVector {
  std::string_view file;
  std::string_view input;
  std::string_view now;  // the href (urltestdata.json) or host (toascii.json)
  std::string_view section;
};

inline constexpr std::string_view kAsciiDomain =
    "Hosts, IDNA (domain parser): an ASCII domain is lowercased and kept whatever its \"xn--\" labels "
    "hold, for web compatibility";
inline constexpr std::string_view kPathSet =
    "Percent-encoded bytes: the path percent-encode set includes U+005E (^)";

inline constexpr std::array<SupersededVector, 14> kSupersededVectors{{
    {"urltestdata.json", "http://a.b.c.xn--pokxncvks", "http://a.b.c.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "http://10.0.0.xn--pokxncvks", "http://10.0.0.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "http://a.b.c.XN--pokxncvks", "http://a.b.c.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "http://a.b.c.Xn--pokxncvks", "http://a.b.c.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "http://10.0.0.XN--pokxncvks", "http://10.0.0.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "http://10.0.0.xN--pokxncvks", "http://10.0.0.xn--pokxncvks/", kAsciiDomain},
    {"urltestdata.json", "foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
     "foo://host/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]%5E_%60%7B|%7D~", kPathSet},
    {"urltestdata.json", "wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
     "wss://host/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~", kPathSet},
    {"toascii.json", "xn--a", "xn--a", kAsciiDomain},
    {"toascii.json", "xn--a.xn--zca", "xn--a.xn--zca", kAsciiDomain},
    {"toascii.json", "xn--ls8h=", "xn--ls8h=", kAsciiDomain},
    {"toascii.json", "xn--1ug.example", "xn--1ug.example", kAsciiDomain},
    {"toascii.json", "xn--a-yoc", "xn--a-yoc", kAsciiDomain},
    {"toascii.json", "xn--zn7c.com", "xn--zn7c.com", kAsciiDomain},
}};

inline const SupersededVector* find_superseded(std::string_view file, std::string_view input) {
  for (const auto& vector : kSupersededVectors) {
    if (vector.file == file && vector.input == input) return &vector;
  }
  return nullptr;
}

inline const KnownGap* find_known_gap(std::string_view file, std::string_view input) {
  for (const auto& gap : kKnownGaps) {
    if (gap.file == file && gap.input == input) return &gap;
  }
  return nullptr;
}

}  // namespace corvella::net::testdata
