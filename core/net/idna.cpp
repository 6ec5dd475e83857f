// SPDX-License-Identifier: MIT
#include "net/idna.h"

#include <idn2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "net/percent_encoding.h"

namespace corvella::net {
namespace {

constexpr std::string_view kInvalidDomain = "invalid domain";

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTS #46 maps the ideographic and full-width full stops to "." before it splits labels.
std::size_t label_separator_length(std::string_view domain, std::size_t at) {
  if (domain[at] == '.') return 1;
  for (const std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
    if (domain.substr(at, dot.size()) == dot) return dot.size();
  }
  return 0;
}

struct Idn2Free {
  void operator()(char* text) const { idn2_free(text); }
};

Result<std::string> idn2_label_to_ascii(const std::string& label, int flags) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, flags);
  const std::unique_ptr<char, Idn2Free> output(raw);
  if (rc != IDN2_OK || !output) return fail(std::string(kInvalidDomain));
  return std::string(output.get());
}

// RFC 3492 decoding of what follows "xn--". Unlike libidn2's decoder it takes every ASCII character
// as a basic code point, as UTS #46 does, so that labels such as "a)bé" survive a round trip.
std::optional<std::u32string> punycode_decode(std::string_view input) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  constexpr std::uint32_t kMax = 0x7FFFFFFF;
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  std::u32string output;
  const std::size_t delimiter = input.rfind('-');
  std::size_t in = 0;
  if (delimiter != std::string_view::npos && delimiter > 0) {
    for (const char c : input.substr(0, delimiter)) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      output += static_cast<char32_t>(c);
    }
    in = delimiter + 1;
  }
  std::uint32_t n = 0x80;
  std::uint32_t i = 0;
  std::uint32_t bias = 72;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const char c = input[in++];
      std::uint32_t digit = kBase;
      if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a');
      if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0') + 26;
      if (digit >= kBase || digit > (kMax - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (digit < t) break;
      if (w > kMax / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return output;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A label with non-ASCII characters: mapped, checked and encoded by libidn2.
Result<std::string> unicode_label_to_ascii(std::string label) {
  // libidn2 would stop reading at a NUL and silently drop the rest of the label.
  if (label.find('\0') != std::string::npos) return fail(std::string(kInvalidDomain));
  // libidn2 always applies IDNA2008's hyphen rules (no "--" in third and fourth place, none at either
  // end), which the URL Standard turns off. So the hyphens go to libidn2 as another ASCII character
  // that the label lacks: these stand-ins count the same as "-" in the bidirectional rules, compose
  // with nothing and are copied into Punycode the same way. libidn2's decoder rejects them, so its
  // A-label round trip is off; punycode_label() does that check itself.
  constexpr std::string_view kStandIns = "+_~!";
  const auto hyphens = std::count(label.begin(), label.end(), '-');
  const std::size_t stand_in = hyphens == 0 ? std::string_view::npos : kStandIns.find_first_not_of(label);
  if (stand_in != std::string_view::npos) {
    const char c = kStandIns[stand_in];
    std::string swapped = label;
    std::replace(swapped.begin(), swapped.end(), '-', c);
    auto ascii = idn2_label_to_ascii(swapped, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
    // A full-width form of the stand-in maps to it too; then the two cannot be told apart, and the
    // label goes to libidn2 unchanged below.
    if (ascii.ok() && std::count(ascii->begin(), ascii->end(), c) == hyphens) {
      std::replace(ascii->begin(), ascii->end(), c, '-');
      return ascii;
    }
  }
  return idn2_label_to_ascii(label, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
}

// A label that claims to be Punycode ("xn--", lower case): it must decode to a label that is valid
// as it stands, which is the case exactly when encoding the decoded label gives it back.
Result<std::string> punycode_label(std::string_view label) {
  // libidn2 never produces an A-label longer than 63 octets, so a longer one cannot pass the check
  // below; refusing it first also bounds the decoder, whose insertions are quadratic.
  if (label.size() > 63) return fail(std::string(kInvalidDomain));
  const auto decoded = punycode_decode(label.substr(4));
  // Punycode for an all-ASCII label, or for one that itself starts with "xn--", is not valid.
  if (!decoded || std::all_of(decoded->begin(), decoded->end(), [](char32_t c) { return c < 0x80; })) {
    return fail(std::string(kInvalidDomain));
  }
  const std::string unicode = to_utf8(*decoded);
  if (ascii_istarts_with(unicode, "xn--")) return fail(std::string(kInvalidDomain));
  auto ascii = unicode_label_to_ascii(unicode);
  if (!ascii.ok() || ascii.value() != label) return fail(std::string(kInvalidDomain));
  return ascii;
}

bool has_punycode_label(std::string_view domain) {
  std::size_t start = 0;
  while (start <= domain.size()) {
    if (ascii_istarts_with(domain.substr(start), "xn--")) return true;
    const std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  result.reserve(domain.size());
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    // UTS #46 only lowercases such a domain, and this is by far the common case.
    for (const char c : domain) result += ascii_lower(c);
  } else {
    // One label at a time: libidn2 then never applies its 255-octet limit on a whole domain, and
    // its 63-octet limit only to the labels that need IDNA. The URL Standard checks no lengths.
    std::size_t start = 0;
    for (std::size_t at = 0; at <= domain.size();) {
      const std::size_t separator = at == domain.size() ? 1 : label_separator_length(domain, at);
      if (separator == 0) {
        ++at;
        continue;
      }
      const std::string_view label = domain.substr(start, at - start);
      if (is_ascii(label)) {
        const std::size_t label_start = result.size();
        for (const char c : label) result += ascii_lower(c);
        if (ascii_istarts_with(label, "xn--")) {
          auto checked = punycode_label(std::string_view(result).substr(label_start));
          if (!checked.ok()) return checked;
        }
      } else {
        auto ascii = unicode_label_to_ascii(std::string(label));
        // Whatever comes out as Punycode gets the check it would get when read back, so that an
        // address always parses to itself ("\uff58n--a" maps to the invalid "xn--a").
        if (ascii.ok() && ascii_istarts_with(ascii.value(), "xn--")) ascii = punycode_label(ascii.value());
        if (!ascii.ok()) return ascii;
        result += ascii.value();
      }
      if (at < domain.size()) result += '.';
      at += separator;
      start = at;
    }
  }
  if (result.empty()) return fail(std::string(kInvalidDomain));
  return result;
}

}  // namespace corvella::net
