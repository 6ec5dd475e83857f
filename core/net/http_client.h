// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/connection_pool.h"
#include "util/result.h"

namespace corvella::net {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpClientConfig {
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer that receives nothing for this long fails; a slow but moving one never does.
  std::chrono::milliseconds stall_timeout{180'000};
  int max_redirects = 10;
  // PEM roots trusted for TLS, and nothing else (not the system store). Each distinct text is
  // parsed once per process and the result shared by every later request.
  std::string_view trusted_roots_pem;
  // "host:port:address" entries that bypass name resolution (tests map fake names to loopback).
  std::vector<std::string> resolve;
  // Bytes libcurl reads from the connection at a time; 0 keeps its default.
  std::size_t receive_buffer = 0;
  // Kept connections and TLS sessions shared by every request made with this config; without
  // one, each request opens its own connection and closes it at the end.
  std::shared_ptr<ConnectionPool> pool;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute, as the URL parser serialises it
  std::vector<HttpHeader> headers;
  // Sent only while the request stays on https and on the first address's host: a redirect
  // elsewhere must never carry a credential to a host nobody approved.
  std::vector<HttpHeader> credentials;
  std::optional<std::string> body;
  // Asked before each redirect is followed; false ends the request with a redirect failure.
  std::function<bool(const std::string& url)> may_redirect_to;
  // Set from any thread to abandon the request; perform() then answers a failure of kind
  // `cancelled`.
  std::shared_ptr<std::atomic<bool>> cancelled;
};

struct ResponseHead {
  long status = 0;
  std::string url;  // after redirects
  std::vector<HttpHeader> headers;
  std::optional<std::uint64_t> content_length;  // only when the response declares an exact one
  // The declared length as sent (empty when libcurl refused the line before it could be seen),
  // when one was declared but cannot be read as a size (not digits, beyond 63 bits, several
  // differing values). perform() fails such a response after the sink
  // has seen its head, so a body of unknown length is never taken as complete.
  std::optional<std::string> unusable_content_length;
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

// Receives the final response (never a redirect) as it arrives. An error text returned by either
// call stops the transfer; perform() then reports it as a sink failure.
class ResponseSink {
 public:
  ResponseSink() = default;
  ResponseSink(const ResponseSink&) = delete;
  ResponseSink& operator=(const ResponseSink&) = delete;
  ResponseSink(ResponseSink&&) = delete;
  ResponseSink& operator=(ResponseSink&&) = delete;
  virtual ~ResponseSink() = default;

  virtual Status on_head(const ResponseHead& head) = 0;
  virtual Status on_body(std::string_view chunk) = 0;
};

struct HttpFailure {
  enum class Kind {
    client,     // no client could be made at all
    builder,    // the request could not be formed
    send,       // no response head arrived
    body,       // the head arrived, the body did not (completely)
    redirect,   // too many redirects
    sink,       // the sink refused; `description` is its own text
    cancelled,  // the caller abandoned the request
  };
  Kind kind;
  // Begins with the kind's phrase ("error sending request", "error decoding response body",
  // "builder error", "error following redirect") and names the address when it is known:
  // " for url (" + address + ")".
  std::string description;
  // Nobody answered: no name, no connection, a time-out, or a connection that broke off. An
  // answer the client refuses (a certificate it does not trust) is not this.
  bool unanswered = false;
};

// One request (on a kept connection of the config's pool, if it has one), blocking the calling thread (run it
// on a worker).
[[nodiscard]] std::optional<HttpFailure> perform(const HttpClientConfig& config, const HttpRequest& request,
                                                 ResponseSink& sink);

// The roots compiled into the program: Mozilla's public set as Debian's ca-certificates ships it
// (plus a local test CA in demo and test builds).
[[nodiscard]] std::string_view builtin_trusted_roots();

}  // namespace corvella::net
