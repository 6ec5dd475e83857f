// SPDX-License-Identifier: MIT
#include "services/http/allow_list.h"

#include <optional>

namespace corvella::services {

namespace {

// For "*.b.c" the domain is "b.c": "a.b.c" passes (longer than 4 and has a dot just before "b.c"),
// while "b.c" and "xb.c" do not.
bool host_matches(std::string_view host, std::string_view pattern) {
  if (pattern.starts_with("*.")) {
    const std::string_view domain = pattern.substr(2);
    return host.size() > domain.size() + 1 && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
  }
  return host == pattern;
}

bool matches(const net::Url& url, std::string_view pattern) {
  std::optional<std::uint16_t> port;
  // The last colon splits "files.example.org:8443" into host and port 8443; the digits after it
  // are read without further checks.
  if (const auto colon = pattern.rfind(':'); colon != std::string_view::npos) {
    unsigned value = 0;
    for (char c : pattern.substr(colon + 1)) value = value * 10 + static_cast<unsigned>(c - '0');
    port = static_cast<std::uint16_t>(value);
    pattern = pattern.substr(0, colon);
  }
  // The parser drops a default port, so "no port" and ":443" are the same address.
  const std::uint16_t url_port = url.port_number().value_or(443);
  // Both sides default to 443, so a pattern without a port matches only URLs on 443.
  return url_port == port.value_or(443) && host_matches(url.hostname(), pattern);
}

}  // namespace

Status check_request_allowed(std::string_view url_text, std::span<const std::string_view> patterns) {
  auto url = net::parse_url(url_text);
  const auto refused = fail_text("url not allowed on the configured scope: " + std::string(url_text));
  if (!url) return refused;
  if (url->scheme() != "http" && url->scheme() != "https")
    return fail_text("scheme " + url->scheme() + " not supported");
  // Plain http is a known scheme yet is refused like an unlisted host, and so is any URL that
  // carries user credentials.
  if (url->scheme() != "https" || url->has_credentials()) return refused;
  for (const auto pattern : patterns) {
    if (matches(*url, pattern)) return {};
  }
  return refused;
}

}  // namespace corvella::services
