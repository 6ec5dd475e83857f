// SPDX-License-Identifier: MIT
#include "signin/page_load.h"

#include "net/url.h"

namespace corvella::signin {

namespace {

// substr clamps its length, so a text shorter than the prefix simply fails to match.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

PageLoad classify_page_load(std::string_view url, const SignInHosts& hosts) {
  PageLoad load;
  auto parsed = net::parse_url(url);
  // A URL that does not parse is neither a sign-in page nor a blank or callback load.
  if (!parsed) return load;
  const std::string host = parsed->hostname();
  const std::string& path = parsed->pathname();
  const bool membership_host = !host.empty() && host == hosts.membership_api_host;
  // The leading dot keeps the match to whole labels: with the domain "example.com",
  // "mail.example.com" matches but "badexample.com" does not, and an empty domain matches nothing.
  if (!host.empty() && !hosts.google_domain.empty() &&
      (host == "accounts." + hosts.google_domain || ends_with(host, "." + hosts.google_domain))) {
    load.sign_in_page = true;
  }
  // Both paths are matched as prefixes, so "/auth/callback?x" and any deeper paths count too.
  if (membership_host && (starts_with(path, "/auth-provider") || starts_with(path, "/auth/callback"))) {
    load.sign_in_page = true;
  }

  // Any "about:" URL is blank whatever its host. Its fragment is kept so that a result captured
  // into it can be read, and it is empty when there is none.
  if (parsed->scheme() == "about") {
    load.kind = PageLoad::Kind::blank;
    load.fragment = parsed->fragment().value_or("");
  } else if (membership_host && starts_with(path, "/auth/callback")) {
    load.kind = PageLoad::Kind::callback;
  }
  return load;
}

}  // namespace corvella::signin
