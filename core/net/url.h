// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::net {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

// A parsed host, kept in its serialised form ("example.com", "10.0.0.1", "[::1]").
struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string serialized;
};

// The URL Standard's host parser. `special` is true for the special schemes (http, https, ws, wss,
// ftp, file), whose hosts are domains or IP addresses; other schemes get an opaque host.
Result<Host> parse_host(std::string_view input, bool special);

// A URL record of the URL Standard. The accessors return what the URL API's attributes of the same
// names return.
class Url {
 public:
  [[nodiscard]] std::string href() const;
  // "null" for an opaque origin.
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] std::string protocol() const { return scheme_ + ':'; }
  [[nodiscard]] const std::string& username() const { return username_; }
  [[nodiscard]] const std::string& password() const { return password_; }
  [[nodiscard]] std::string host() const;
  [[nodiscard]] std::string hostname() const { return host_ ? host_->serialized : std::string(); }
  [[nodiscard]] std::string port() const { return port_ ? std::to_string(*port_) : std::string(); }
  [[nodiscard]] const std::string& pathname() const { return path_; }
  [[nodiscard]] std::string search() const;
  [[nodiscard]] std::string hash() const;

  [[nodiscard]] bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  // The record itself, for callers that need more than the serialised attributes.
  [[nodiscard]] const std::string& scheme() const { return scheme_; }
  [[nodiscard]] const std::optional<Host>& host_record() const { return host_; }
  [[nodiscard]] std::optional<std::uint16_t> port_number() const { return port_; }
  [[nodiscard]] bool has_opaque_path() const { return opaque_path_; }
  [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
  [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }
  [[nodiscard]] bool is_special() const;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  // A list path is kept serialised: each segment preceded by "/" ("" for an empty list). Shortening
  // and appending then work on one string instead of one allocation per segment.
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The URL Standard's basic URL parser (without encoding override or state override). Failures
// carry a short lower-case reason such as "relative URL without a base" or "invalid port number".
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace corvella::net
