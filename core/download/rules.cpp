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
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool is_service_host(std::string_view host, std::string_view service_domain) {
  if (service_domain.empty() || host.empty()) return false;
  if (host == service_domain) return true;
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
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto phrase : kPhrases) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return false;
}

std::string_view reason_phrase(long status) {
  static constexpr std::array<std::pair<long, std::string_view>, 62> kReasons{{
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
      {425, "Too Early"},
  }};
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return reason;
  }
  return "<unknown status code>";
}

}  // namespace corvella::download
