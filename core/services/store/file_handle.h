// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/posix/process.h"
#include "util/result.h"

namespace corvella::services {

inline Failure os_failure(int code) {
  return fail_text(platform::system_error_text(code));
}

// An open file descriptor of the store's own files.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closing can report a late write error, so it is checked rather than left to the destructor.
  Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return os_failure(errno);
    return {};
  }

 private:
  int fd_;
};

inline Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace corvella::services
