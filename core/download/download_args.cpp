// SPDX-License-Identifier: MIT
#include "download/download_args.h"

#include <filesystem>

#include "download/local_path.h"
#include "download/service_hosts.h"
#include "platform/posix/temporaries.h"

namespace corvella::download {

namespace {

// A direct download must use the server's user-files API path, and a proxied one must use the
// proxy's path; the mode checks below compare each path's start with these.
constexpr std::string_view kDirectPrefix = "/api/v2/user/files";
constexpr std::string_view kProxiedPrefix = "/web/api/sftpgo-user/files";

// Copies a value that was read into its field and passes the result on, so TRY stops at the first
// missing or mistyped argument and reports that argument's error.
template <class T>
Result<T> take(Result<T> result, T& into) {
  if (result.ok()) into = std::move(result.value());
  return result;
}

Failure invalid(std::string text) {
  return fail(ErrorCode::invalid_argument, std::move(text));
}

// The proxy forwards to the server the page names, with the user's token: only a host of the
// service, by name.
Status check_proxied_server(const DownloadArgs& args, std::string_view service_domain) {
  if (!args.accessToken) return invalid("Missing access token");
  if (!args.serverUrl) return invalid("Missing server URL");
  auto server = net::parse_url(*args.serverUrl);
  if (!server) return invalid("Invalid server URL: " + server.error());
  if (server->scheme() != "https") return invalid("Server URL must use HTTPS");
  if (server->has_credentials()) return invalid("Invalid server URL");
  const auto& host = server->host_record();
  if (!host || host->serialized.empty()) return invalid("Server URL missing host");
  // IP literals are refused even when they would match, so only host names of the service pass.
  const bool is_ip = host->kind == net::HostKind::kIpv4 || host->kind == net::HostKind::kIpv6;
  if (is_ip || !is_service_host(host->serialized, service_domain))
    return invalid("Server URL host is not allowed");
  return {};
}

}  // namespace

Result<DownloadArgs> read_download_args(const bridge::Args& args) {
  DownloadArgs out;
  TRY(take(args.required_path("localPath"), out.localPath));
  TRY(take(args.required_string("downloadUrl"), out.downloadUrl));
  TRY(take(args.required_string("authMode"), out.authMode));
  TRY(take(args.optional_string("accessToken"), out.accessToken));
  TRY(take(args.optional_string("serverUrl"), out.serverUrl));
  TRY(take(args.optional_string("apiKey"), out.apiKey));
  TRY(take(args.optional_i64("expectedSize"), out.expectedSize));
  TRY(take(args.optional_path("localRoot"), out.localRoot));
  return out;
}

Result<CheckedDownload> check_download(DownloadArgs args, std::string_view service_domain) {
  // The local path, and the root when one is given, are checked before the URL, so a bad path is
  // reported first.
  TRY(validate_local_path(args.localPath));
  if (args.localRoot) {
    TRY(validate_local_path(*args.localRoot));
    if (!is_below(args.localPath, *args.localRoot))
      return invalid("Download path is outside the local folder");
  }
  // A target whose name has the form of the program's temporary files is refused, so a download
  // cannot take such a name.
  if (platform::is_temporary_name(std::filesystem::path(args.localPath).filename().string())) {
    return invalid("Download path has the form of the program's temporary files");
  }

  auto url = net::parse_url(args.downloadUrl);
  if (!url) return invalid("Invalid download URL: " + url.error());
  if (url->scheme() != "https") return invalid("Download URL must use HTTPS");
  if (url->has_credentials()) return invalid("Invalid download URL");
  const auto& host = url->host_record();
  if (!host || host->serialized.empty()) return invalid("Download URL missing host");
  // IPv4 literals are refused in both modes; an IPv6 literal is left to each mode's host check
  // below.
  if (host->kind == net::HostKind::kIpv4) return invalid("Invalid download URL host");

  AuthMode mode{};
  if (args.authMode == "direct") {
    mode = AuthMode::direct;
    // Direct mode talks to the storage host itself, so that host must belong to the service
    // domain.
    if (!is_service_host(host->serialized, service_domain))
      return invalid("Download URL host is not allowed");
    if (!url->pathname().starts_with(kDirectPrefix)) return invalid("Invalid download URL path");
    if (args.serverUrl) {
      auto server = net::parse_url(*args.serverUrl);
      if (!server) return invalid("Invalid server URL: " + server.error());
      const auto& server_host = server->host_record();
      // When a server URL comes with a direct download, its serialized host must equal the
      // download's host; a different subdomain fails.
      if (!server_host || server_host->serialized != host->serialized) {
        return invalid("Download URL does not match storage server");
      }
    }
    // The API key is checked only after the URL and the server have passed.
    if (!args.apiKey) return invalid("Missing SFTPGo API key");
  } else if (args.authMode == "proxied") {
    mode = AuthMode::proxied;
    if (!is_proxy_host(host->serialized, service_domain)) return invalid("Download URL host is not allowed");
    if (!url->pathname().starts_with(kProxiedPrefix)) return invalid("Invalid download URL path");
    // Proxied mode also needs a token and a server URL on a host of the service for the proxy to
    // forward to.
    TRY(check_proxied_server(args, service_domain));
  } else {
    return invalid("Invalid auth mode");
  }
  // The parsed URL is kept, so later steps request exactly the URL that was checked.
  return CheckedDownload{std::move(args), std::move(url.value()), mode};
}

}  // namespace corvella::download
