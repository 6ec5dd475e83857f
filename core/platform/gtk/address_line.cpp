// SPDX-License-Identifier: MIT
#include "platform/gtk/address_line.h"

namespace corvella::platform::gtk {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

}  // namespace

AddressLine address_line(std::string_view address, bool certificate_ok) {
  AddressLine line;
  Padlock padlock = Padlock::none;
  std::string_view scheme;
  if (starts_with_ignoring_case(address, "https://")) {
    scheme = address.substr(0, 8);
    padlock = certificate_ok ? Padlock::secure : Padlock::insecure;
  } else if (starts_with_ignoring_case(address, "http://")) {
    scheme = address.substr(0, 7);
    padlock = Padlock::insecure;
  } else {
    line.rest = std::string(address);
    return line;
  }
  const std::string_view after = address.substr(scheme.size());
  const std::size_t authority_end = std::min(after.find_first_of("/?#"), after.size());
  std::string_view authority = after.substr(0, authority_end);
  // The last '@' ends the credentials: a password may hold one too.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A port stays with the rest; brackets keep an IPv6 host's colons in the host.
  std::size_t port = std::string_view::npos;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':') {
      port = close + 1;
    }
  } else {
    port = authority.rfind(':');
  }
  const std::string_view host = authority.substr(0, port);
  line.padlock = padlock;
  line.scheme = std::string(scheme);
  line.host = std::string(host);
  line.rest = std::string(port == std::string_view::npos ? std::string_view{} : authority.substr(port)) +
              std::string(after.substr(authority_end));
  return line;
}

bool shows_current_address(AddressChange change, bool loading) {
  switch (change) {
    case AddressChange::committed:
      return true;
    case AddressChange::started:
    case AddressChange::redirected:
      return false;
    case AddressChange::address:
    case AddressChange::finished:
    case AddressChange::load_ended:
      // Outside a load only the page itself moves its address (a fragment, its history); a load
      // that failed before it committed leaves the old address back.
      return !loading;
  }
  return false;
}

}  // namespace corvella::platform::gtk
