// SPDX-License-Identifier: MIT
#include "platform/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/process.h"

namespace corvella::platform {

namespace {
Failure os_failure(int code) {
  return fail(system_error_text(code));
}
}  // namespace

Status create_directories(const std::string& path) {
  // Deepest first, as most file systems' own tools do: only a missing parent is created, so the
  // error reported is the one of the path asked for ("File exists (os error 17)" for a plain file
  // in the way, "Not a directory (os error 20)" for a path through one).
  if (path.empty() || path == "/") return {};
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = errno;
  if (error == ENOENT) {
    const auto slash = path.find_last_of('/', path.find_last_not_of('/'));
    if (slash == std::string::npos) return os_failure(error);
    if (auto parent = create_directories(path.substr(0, slash)); !parent) return parent;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
  }
  const int again = errno;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return os_failure(error == ENOENT ? again : error);
}

Result<OutputFile> OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(errno);
  return OutputFile(fd);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status OutputFile::sync() {
  if (::fsync(fd_) != 0) return os_failure(errno);
  return {};
}

Status OutputFile::close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return os_failure(errno);
  return {};
}

Result<std::uint64_t> file_size(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return os_failure(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

Status rename_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return os_failure(errno);
  return {};
}

void remove_file_quietly(const std::string& path) {
  (void)::unlink(path.c_str());
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace corvella::platform
