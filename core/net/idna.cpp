// SPDX-License-Identifier: MIT
#include "net/idna.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "net/percent_encoding.h"

namespace corvella::net {
namespace {

constexpr std::string_view kInvalidDomain = "invalid domain";

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct IdnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// UTS #46 as the URL Standard sets it up: non-transitional, CheckBidi and CheckJoiners on,
// UseSTD3ASCIIRules off. The object is immutable once made, so every thread may share it.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaClose> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaClose> made(uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII |
                                                               UIDNA_NONTRANSITIONAL_TO_UNICODE |
                                                               UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                                                           &status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return idna.get();
}

// CheckHyphens and VerifyDnsLength are off in the URL Standard; ICU reports them all the same.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::string to_unicode(const UIDNA* idna, const std::string& ascii) {
  std::string out(ascii.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length =
      uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<int32_t>(ascii.size()), out.data(),
                              static_cast<int32_t>(out.size()), &info, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// RFC 5893's six conditions on each label of a domain that holds right-to-left text, except that a
// label with no right-to-left character need not start with a letter: the URL Standard's vectors
// take "1.\u064A" as valid, where ICU applies the first condition to the "1" as well.
bool labels_pass_bidi_rule(std::string_view unicode) {
  const auto mask = [](UCharDirection d) { return 1U << static_cast<unsigned>(d); };
  const std::uint32_t rtl_chars =
      mask(U_RIGHT_TO_LEFT) | mask(U_RIGHT_TO_LEFT_ARABIC) | mask(U_ARABIC_NUMBER);
  const std::uint32_t neutral = mask(U_EUROPEAN_NUMBER) | mask(U_EUROPEAN_NUMBER_SEPARATOR) |
                                mask(U_COMMON_NUMBER_SEPARATOR) | mask(U_EUROPEAN_NUMBER_TERMINATOR) |
                                mask(U_OTHER_NEUTRAL) | mask(U_BOUNDARY_NEUTRAL) |
                                mask(U_DIR_NON_SPACING_MARK);
  std::size_t start = 0;
  while (start <= unicode.size()) {
    const std::size_t end = std::min(unicode.find('.', start), unicode.size());
    const std::string_view label = unicode.substr(start, end - start);
    start = end + 1;
    std::vector<std::uint32_t> kinds;
    for (std::size_t i = 0; i < label.size();) {
      // ICU's own output: well-formed UTF-8.
      const auto lead = static_cast<unsigned char>(label[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (i + length > label.size()) return false;
      UChar32 c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(label[i + k]) & 0x3F);
      i += length;
      kinds.push_back(mask(u_charDirection(c)));
    }
    if (kinds.empty()) continue;
    std::uint32_t all = 0;
    for (const auto kind : kinds) all |= kind;
    std::size_t last = kinds.size() - 1;
    while (last > 0 && kinds[last] == mask(U_DIR_NON_SPACING_MARK)) --last;
    const bool rtl = (kinds.front() & (mask(U_RIGHT_TO_LEFT) | mask(U_RIGHT_TO_LEFT_ARABIC))) != 0;
    const bool ltr = kinds.front() == mask(U_LEFT_TO_RIGHT);
    if (rtl) {
      if ((all & ~(rtl_chars | neutral)) != 0) return false;
      if ((kinds[last] & (rtl_chars | mask(U_EUROPEAN_NUMBER))) == 0) return false;
      if ((all & mask(U_EUROPEAN_NUMBER)) != 0 && (all & mask(U_ARABIC_NUMBER)) != 0) return false;
    } else if (ltr) {
      if ((all & ~(mask(U_LEFT_TO_RIGHT) | neutral)) != 0) return false;
      if ((kinds[last] & (mask(U_LEFT_TO_RIGHT) | mask(U_EUROPEAN_NUMBER))) == 0) return false;
    } else if ((all & rtl_chars) != 0) {
      return false;
    }
  }
  return true;
}

Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return fail_text(std::string(kInvalidDomain));
  }
  std::string out(domain.size() * 2 + 16, '\0');
  for (int round = 0; round < 2; ++round) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && round == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return fail_text(std::string(kInvalidDomain));
    out.resize(static_cast<std::size_t>(length));
    const std::uint32_t errors = info.errors & ~kIgnoredErrors;
    if (errors == UIDNA_ERROR_BIDI && labels_pass_bidi_rule(to_unicode(idna, out))) return out;
    if (errors != 0) return fail_text(std::string(kInvalidDomain));
    return out;
  }
  return fail_text(std::string(kInvalidDomain));
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    // An ASCII domain is only lowercased, whatever UTS #46 would say of its "xn--" labels: the
    // Standard keeps such hosts as written for web compatibility.
    result.reserve(domain.size());
    for (const char c : domain) result += ascii_lower(c);
  } else {
    auto ascii = uts46_to_ascii(domain);
    if (!ascii) return ascii;
    result = std::move(ascii.value());
  }
  if (result.empty()) return fail_text(std::string(kInvalidDomain));
  return result;
}

}  // namespace corvella::net
