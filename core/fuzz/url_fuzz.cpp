// SPDX-License-Identifier: MIT
// libFuzzer target for the URL parser: whatever parses must serialise to an address that parses back
// to itself, the property the program relies on when it stores and passes addresses on as text.
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I core core/net/url*.cpp
//        core/net/idna.cpp core/net/percent_encoding.cpp core/fuzz/url_fuzz.cpp
//        $(pkg-config --cflags --libs icu-uc)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/url.h"

namespace {

[[noreturn]] void report(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "%s\n  first:  %.*s\n  second: %.*s\n", what, static_cast<int>(first.size()),
               first.data(), static_cast<int>(second.size()), second.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = corvella::net::parse_url(input);
  if (!url.ok()) return 0;
  const std::string href = url->href();
  const auto again = corvella::net::parse_url(href);
  if (!again.ok()) report("href does not parse again", href, again.error());
  if (again->href() != href) report("href changes when parsed again", href, again->href());

  // Relative resolution against the result must not break the same property.
  const auto relative = corvella::net::parse_url(input, &url.value());
  if (relative.ok()) {
    const std::string resolved = relative->href();
    const auto resolved_again = corvella::net::parse_url(resolved);
    if (!resolved_again.ok()) report("resolved href does not parse again", resolved, resolved_again.error());
    if (resolved_again->href() != resolved)
      report("resolved href changes when parsed again", resolved, resolved_again->href());
  }
  return 0;
}
