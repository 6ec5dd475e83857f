// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

namespace corvella::net {

// Connections and TLS sessions kept between requests, so that a poll every few seconds pays for
// one request rather than one handshake. libcurl only hands a kept connection to a request for
// the same scheme, host and port with the same TLS settings; which hosts a request may reach and
// which credentials it may carry is still judged by the caller and by perform() on every request
// and every redirect, the pool only saves the handshake.
class ConnectionPool {
 public:
  [[nodiscard]] static std::shared_ptr<ConnectionPool> create();

  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;
  ConnectionPool(ConnectionPool&&) = delete;
  ConnectionPool& operator=(ConnectionPool&&) = delete;
  ~ConnectionPool();

  // The libcurl share handle, for perform() alone.
  [[nodiscard]] void* share_handle() const;

 private:
  struct Impl;
  explicit ConnectionPool(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvella::net
