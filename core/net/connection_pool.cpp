// SPDX-License-Identifier: MIT
#include "net/connection_pool.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace corvella::net {

struct ConnectionPool::Impl {
  // One lock per kind of shared data, as libcurl asks: it may hold two kinds at once.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  // Made by the first request: starting libcurl starts its TLS library, which costs the program
  // about 2 MiB that a login screen never needs.
  std::once_flag made;
  CURLSH* share = nullptr;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  Impl(Impl&&) = delete;
  Impl& operator=(Impl&&) = delete;
  ~Impl() {
    if (share != nullptr) curl_share_cleanup(share);
  }

  static void lock(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/, void* user) {
    static_cast<Impl*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL* /*easy*/, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
  }
};

std::shared_ptr<ConnectionPool> ConnectionPool::create() {
  return std::shared_ptr<ConnectionPool>(new ConnectionPool(std::make_unique<Impl>()));
}

ConnectionPool::ConnectionPool(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ConnectionPool::~ConnectionPool() = default;

void* ConnectionPool::share_handle() const {
  std::call_once(impl_->made, [impl = impl_.get()] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* share = curl_share_init();
    if (share == nullptr) return;  // requests still work, each on its own connection
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, impl);
    // Without shared connections a pool would only save the handshake's costly half when the
    // server resumes sessions, so both are asked for; a libcurl without either still works.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    impl->share = share;
  });
  return impl_->share;
}

}  // namespace corvella::net
