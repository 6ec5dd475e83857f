// SPDX-License-Identifier: MIT
// The host parser: domains (through IDNA), IPv4 in all its legacy number forms, bracketed IPv6 and
// the opaque hosts of non-special schemes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "net/idna.h"
#include "net/percent_encoding.h"
#include "net/url.h"

namespace corvella::net {
namespace {

constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";

// These bytes are refused in every host, opaque ones included.
bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Domains also exclude C0 controls, "%" and 0x7F.
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// Values above 2^32 all fail the same range checks, so a number saturates there instead of
// overflowing on a long run of digits.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 33;

// The IPv4 number parser: decimal, octal with a leading "0", hexadecimal with "0x".
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part is no number, so "1..2" fails.
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    // "0x" alone leaves nothing, and the loop yields 0.
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    int digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    // value is at most 2^33 before the multiply, so value * 16 still fits in 64 bits.
    value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit),
                     kIpv4NumberCap);
  }
  return value;
}

// Whether the host would be read as IPv4: its last label (ignoring one trailing dot) is a number.
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // An all-digit last label counts even when too large, so parse_ipv4 then fails instead of the
  // host being kept as a domain. Example: "example.1" fails as an invalid IPv4 address.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

Result<Host> parse_ipv4(std::string_view input) {
  // One trailing dot is allowed ("127.0.0.1.").
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // More than four parts fail.
    if (count == numbers.size()) return fail_text(std::string(kInvalidIpv4));
    const auto number = parse_ipv4_number(part);
    if (!number) return fail_text(std::string(kInvalidIpv4));
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return fail_text(std::string(kInvalidIpv4));
  }
  // The last number fills all the bytes the earlier ones did not.
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return fail_text(std::string(kInvalidIpv4));
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));

  std::string serialized;
  for (int shift = 24; shift >= 0; shift -= 8) {
    serialized += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) serialized += '.';
  }
  return Host{HostKind::kIpv4, std::move(serialized)};
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t compress = address.size();
  // Starting at 1 means a single zero piece is never compressed.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < address.size();) {
    std::size_t run = 0;
    while (i + run < address.size() && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    // Skipping the whole run keeps each run from being counted again from inside.
    i += run == 0 ? 1 : run;
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i == compress) {
      // Mid-address, the previous piece has already written its ":", so one more is enough.
      // Example: 1 followed by seven zeros gives "[1::]".
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Leading zero nibbles are dropped, but the last nibble is always written, so 0 prints "0".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i + 1 < address.size()) out += ':';
  }
  out += ']';
  return out;
}

Result<Host> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto eof = [&] { return p >= input.size(); };
  const auto invalid = [] { return fail_text(std::string(kInvalidIpv6)); };

  if (!input.empty() && input[0] == ':') {
    if (input.size() < 2 || input[1] != ':') return invalid();
    p += 2;
    // compress records the piece index where "::" stands, here 1.
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) return invalid();
    if (input[p] == ':') {
      // A second "::" fails.
      if (compress) return invalid();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits form one piece.
    while (length < 4 && !eof() && is_ascii_hex_digit(input[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    if (!eof() && input[p] == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return invalid();
      // Rewinds over the digits just read as hex, to read them again as decimal.
      p -= length;
      // An embedded IPv4 needs two free pieces.
      if (piece > 6) return invalid();
      int numbers_seen = 0;
      while (!eof()) {
        if (numbers_seen > 0) {
          if (input[p] != '.' || numbers_seen >= 4) return invalid();
          ++p;
        }
        if (eof() || !is_ascii_digit(input[p])) return invalid();
        std::optional<unsigned> ipv4_piece;
        while (!eof() && is_ascii_digit(input[p])) {
          const auto digit = static_cast<unsigned>(input[p] - '0');
          if (!ipv4_piece) {
            ipv4_piece = digit;
          } else if (*ipv4_piece == 0) {
            // A part with a leading zero, such as "01", fails.
            return invalid();
          } else {
            *ipv4_piece = *ipv4_piece * 10 + digit;
          }
          if (*ipv4_piece > 255) return invalid();
          ++p;
        }
        // Two numbers pack into one piece: "1.2" gives 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid();
      break;
    }
    if (!eof() && input[p] == ':') {
      ++p;
      // A trailing single ":" fails.
      if (eof()) return invalid();
    } else if (!eof()) {
      return invalid();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces after the "::" to the end. Example: "1::2" turns 1,0,2,0... into
    // 1,0,...,0,2.
    std::size_t swaps = piece - *compress;
    for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps) {
      std::swap(address[piece], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    // Without "::", exactly eight pieces are needed.
    return invalid();
  }
  return Host{HostKind::kIpv6, serialize_ipv6(address)};
}

Result<Host> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(c)) return fail_text("invalid host character");
  }
  std::string serialized;
  percent_encode_append(serialized, input, EncodeSet::kC0Control);
  // Empty input yields a kEmpty host with an empty serialisation.
  return Host{input.empty() ? HostKind::kEmpty : HostKind::kOpaque, std::move(serialized)};
}

}  // namespace

Result<Host> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone or an unclosed "[" fails.
    if (input.size() < 2 || input.back() != ']') return fail_text(std::string(kInvalidIpv6));
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) return parse_opaque_host(input);
  if (input.empty()) return fail_text("empty host");

  // Decoding comes first, so "%41" reaches IDNA as "A".
  std::string domain = percent_decode(input);
  std::string repaired;
  if (repair_utf8(domain, repaired)) domain = std::move(repaired);
  // Checked before IDNA as well as after: IDNA keeps these characters as they are (so the result
  // is the same), and a NUL must never reach the C library.
  for (const char c : domain) {
    if (is_forbidden_domain_code_point(c)) return fail_text("invalid domain character");
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii.ok()) return fail(ascii.failure());
  // IDNA can map other characters to forbidden ones (a full-width "%" becomes "%").
  for (const char c : ascii.value()) {
    if (is_forbidden_domain_code_point(c)) return fail_text("invalid domain character");
  }
  // The IPv4 check runs on IDNA's output, so labels that IDNA maps to ASCII digits are also read
  // as IPv4.
  if (ends_in_a_number(ascii.value())) return parse_ipv4(ascii.value());
  return Host{HostKind::kDomain, std::move(ascii.value())};
}

}  // namespace corvella::net
