// SPDX-License-Identifier: MIT
#include "download/rules.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace corvella::download {

Result<std::string> validate_local_path(std::string_view path) {
  if (path.empty()) return fail("Invalid download path");
  if (path.front() != '/') return fail("Download path must be absolute");
  std::size_t start = 0;
  // Only whole components count: "/a/../b" fails while "/a/..b" passes, and a trailing slash
  // leaves an empty last piece that passes.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return fail("Invalid download path");
    start = end + 1;
  }
  return std::string(path);
}

bool is_below(std::string_view path, std::string_view root) {
  const auto names = [](std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      const std::string_view name = text.substr(start, end - start);
      if (!name.empty() && name != ".") out.push_back(name);
      start = end + 1;
    }
    return out;
  };
  const auto inner = names(path);
  const auto outer = names(root);
  // The path needs more names than the root, with the root's names as a prefix; repeated slashes
  // and "." drop out, so "/a//./b/c" is inside "/a/b".
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool is_service_host(std::string_view host, std::string_view service_domain) {
  if (service_domain.empty() || host.empty()) return false;
  if (host == service_domain) return true;
  // The dot check stops lookalikes: with "example.com", "a.example.com" matches but
  // "badexample.com" does not.
  return host.size() > service_domain.size() + 1 && host.ends_with(service_domain) &&
         host[host.size() - service_domain.size() - 1] == '.';
}

bool is_proxy_host(std::string_view host, std::string_view service_domain) {
  if (service_domain.empty()) return false;
  return host == service_domain || (host.size() == service_domain.size() + 4 && host.starts_with("www.") &&
                                    host.ends_with(service_domain));
}

bool is_transient_failure(std::string_view text) {
  static constexpr std::array<std::string_view, 13> kPhrases{"network error",
                                                             "could not read file data",
                                                             "error decoding response body",
                                                             "connection reset",
                                                             "connection closed",
                                                             "broken pipe",
                                                             "timed out",
                                                             "incomplete download",
                                                             "error sending request",
                                                             "502",
                                                             "503",
                                                             "bad gateway",
                                                             "service unavailable"};
  // Only ASCII letters are lowered; every phrase is written in lower case, so the match ignores
  // case.
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto phrase : kPhrases) {
    // Any substring counts, so "HTTP 503" and "Connection reset by peer" both return true.
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return false;
}

}  // namespace corvella::download
