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

Result<std::uint64_t> OutputFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return os_failure(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

Result<Folder> Folder::open_or_create(const std::string& path) {
  if (path.empty() || path.front() != '/') return os_failure(EINVAL);
  const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return os_failure(errno);
  Folder folder(root, "/");
  std::string walked;
  std::size_t start = 1;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    walked += "/" + name;
    const bool last = path.find_first_not_of('/', end) == std::string::npos;

    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder.fd_, name.c_str(), kFlags);
    bool made = false;
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(folder.fd_, name.c_str(), 0777) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        const int error = errno;
        folder.remove_created_if_empty();
        return os_failure(error);
      }
      next = ::openat(folder.fd_, name.c_str(), kFlags);
    }
    if (next < 0) {
      const int error = errno;
      struct stat info {};
      const bool link =
          ::fstatat(folder.fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
      folder.remove_created_if_empty();
      if (link) return fail("Not following the symbolic link at " + walked);
      // As mkdir would say it: a file in place of the folder itself exists, one on the way is
      // not a folder.
      return os_failure(error == ENOTDIR && last ? EEXIST : error);
    }
    if (made) {
      folder.created_.push_back({folder.fd_, name});
    } else {
      ::close(folder.fd_);
    }
    folder.fd_ = next;
  }
  folder.path_ = walked.empty() ? "/" : walked;
  return folder;
}

Folder::Folder(Folder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), created_(std::move(other.created_)) {
  other.fd_ = -1;
  other.created_.clear();
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    created_ = std::move(other.created_);
    other.fd_ = -1;
    other.created_.clear();
  }
  return *this;
}

Folder::~Folder() {
  release();
}

void Folder::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  for (const auto& created : created_) ::close(created.parent_fd);
  created_.clear();
}

Result<OutputFile> Folder::create_fresh(const std::string& name) {
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(errno);
  return OutputFile(fd);
}

Status Folder::rename(const std::string& from, const std::string& to) {
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return os_failure(errno);
  return {};
}

void Folder::remove_quietly(const std::string& name) {
  (void)::unlinkat(fd_, name.c_str(), 0);
}

bool Folder::is_removed() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 && info.st_nlink == 0;
}

void Folder::remove_created_if_empty() {
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    if (::unlinkat(it->parent_fd, it->name.c_str(), AT_REMOVEDIR) != 0) break;
  }
  for (const auto& created : created_) ::close(created.parent_fd);
  created_.clear();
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
