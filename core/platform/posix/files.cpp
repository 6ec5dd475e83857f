// SPDX-License-Identifier: MIT
#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/posix/process.h"

namespace corvella::platform {

namespace {
Failure os_failure(int code) {
  return fail_text(system_error_text(code));
}

constexpr const char* kWrittenAttribute = "user.corvella.written";

std::string hex64(std::uint64_t value) {
  std::array<char, 17> text{};
  std::snprintf(text.data(), text.size(), "%016llx",
                static_cast<unsigned long long>(value));  // NOLINT(google-runtime-int)
  return text.data();
}

// Size and modification time tell most edits; the hash tells the careful ones that keep both.
std::string written_mark(const struct stat& info, std::uint64_t hash) {
  return std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + " " + hex64(hash);
}

// The hash of everything an open file holds, read from its start.
std::optional<std::uint64_t> hash_of(int fd) {
  ContentHash hash;
  std::vector<char> buffer(1 << 20);
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    hash.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    at += got;
  }
  return hash.value();
}

// The user's umask once the process's own is private; -1 while the process keeps the user's.
std::atomic<int> saved_user_umask{-1};

// Gives something made for the user the permissions the user's umask would have given it.
void apply_user_umask(int fd, unsigned mode) {
  const int user = saved_user_umask.load();
  if (user >= 0) (void)::fchmod(fd, mode & ~static_cast<unsigned>(user));
}

std::mutex trace_mutex;
DurabilityTrace& trace_slot() {
  static DurabilityTrace trace;
  return trace;
}

bool is_unsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}
}  // namespace

void use_private_umask() {
  const mode_t user = ::umask(077);
  saved_user_umask.store(static_cast<int>(user));
}

std::optional<unsigned> user_umask() {
  const int user = saved_user_umask.load();
  if (user < 0) return std::nullopt;
  return static_cast<unsigned>(user);
}

Status make_owner_only(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return os_failure(errno);
    if (auto made = create_directories(path); !made) return made;
    if (::chmod(path.c_str(), 0700) != 0) return os_failure(errno);
    return {};
  }
  if (S_ISLNK(info.st_mode)) return {};  // the user's own arrangement
  const auto fix = [](const char* name, const struct stat* entry, int kind, struct FTW*) {
    if (kind == FTW_D || kind == FTW_DP) {
      (void)::chmod(name, 0700);
    } else if (kind == FTW_F && S_ISREG(entry->st_mode)) {
      (void)::chmod(name, entry->st_mode & 0600);
    }
    return 0;
  };
  // Folders first (pre-order), so a folder that was closed to us opens before its entries.
  if (::nftw(path.c_str(), fix, 16, FTW_PHYS) != 0) return os_failure(errno);
  return {};
}

void set_durability_trace(DurabilityTrace trace) {
  std::lock_guard lock(trace_mutex);
  trace_slot() = std::move(trace);
}

void trace_durability(const std::string& step) {
  std::lock_guard lock(trace_mutex);
  if (trace_slot()) trace_slot()(step);
}

Status sync_folder_at(int folder_fd, const std::string& label) {
  if (::fsync(folder_fd) != 0 && errno != EINVAL) return os_failure(errno);
  trace_durability("fsync-dir " + label);
  return {};
}

Status sync_folder(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  Status synced = sync_folder_at(fd, path);
  ::close(fd);
  return synced;
}

// Four independent lanes over 32-byte blocks, so the multiplications overlap instead of waiting
// on each other; a tail shorter than a block waits in `pending_` for the next piece. The lanes live
// in locals while a piece is mixed: the bytes are chars, which may alias the members, so lanes kept
// in `lanes_` would go through memory on every block (more than twice as slow).
void ContentHash::add(std::string_view bytes) {
  length_ += bytes.size();
  std::uint64_t a = lanes_[0];
  std::uint64_t b = lanes_[1];
  std::uint64_t c = lanes_[2];
  std::uint64_t d = lanes_[3];
  const auto mix_block = [&a, &b, &c, &d](const char* block) {
    const auto mix = [](std::uint64_t& lane, const char* at) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, 8);  // the host's byte order: marks never leave the machine
      lane = (lane ^ word) * 0xBF58476D1CE4E5B9ULL;
      lane ^= lane >> 31;
    };
    mix(a, block);
    mix(b, block + 8);
    mix(c, block + 16);
    mix(d, block + 24);
  };
  if (pending_count_ > 0) {
    const std::size_t take = std::min(bytes.size(), pending_.size() - pending_count_);
    std::memcpy(pending_.data() + pending_count_, bytes.data(), take);
    pending_count_ += take;
    bytes.remove_prefix(take);
    if (pending_count_ < pending_.size()) return;
    mix_block(pending_.data());
    pending_count_ = 0;
  }
  while (bytes.size() >= pending_.size()) {
    mix_block(bytes.data());
    bytes.remove_prefix(pending_.size());
  }
  lanes_ = {a, b, c, d};
  std::memcpy(pending_.data(), bytes.data(), bytes.size());
  pending_count_ = bytes.size();
}

std::uint64_t ContentHash::value() const {
  std::uint64_t out = length_ * 0x94D049BB133111EBULL;
  const auto fold = [&out](std::uint64_t word) {
    out = (out ^ word) * 0xBF58476D1CE4E5B9ULL;
    out ^= out >> 29;
  };
  for (const auto lane : lanes_) fold(lane);
  for (std::size_t at = 0; at < pending_count_; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, pending_.data() + at, std::min<std::size_t>(8, pending_count_ - at));
    fold(word);
  }
  out *= 0x94D049BB133111EBULL;
  return out ^ (out >> 32);
}

Status create_directories(const std::string& path) {
  // Deepest first, as most file systems' own tools do: only a missing parent is created, so the
  // error reported is the one of the path asked for ("File exists (os error 17)" for a plain file
  // in the way, "Not a directory (os error 20)" for a path through one).
  if (path.empty() || path == "/") return {};
  const auto made_here = [&path]() -> Status {
    // A new folder is only there for good once its parent's entry is on the disk.
    const auto slash = path.find_last_of('/', path.find_last_not_of('/'));
    return sync_folder(slash == 0 ? "/" : path.substr(0, slash));
  };
  if (::mkdir(path.c_str(), 0777) == 0) return made_here();
  const int error = errno;
  if (error == ENOENT) {
    const auto slash = path.find_last_of('/', path.find_last_not_of('/'));
    if (slash == std::string::npos) return os_failure(error);
    if (auto parent = create_directories(path.substr(0, slash)); !parent) return parent;
    if (::mkdir(path.c_str(), 0777) == 0) return made_here();
  }
  const int again = errno;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return os_failure(error == ENOENT ? again : error);
}

Result<OutputFile> OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(errno);
  OutputFile file(fd);
  file.name_ = std::filesystem::path(path).filename().string();
  apply_user_umask(fd, 0666);
  return file;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    hash_ = other.hash_;
    hash_known_ = other.hash_known_;
    written_ = other.written_;
    flushed_ = other.flushed_;
    waited_ = other.waited_;
    other.fd_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::write(std::string_view bytes) {
  hash_.add(bytes);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
  if (written_ - flushed_ >= kWritebackStep) start_writeback();
  return {};
}

// Starts writing the new bytes to the disk, and waits only for what is more than a window behind
// them: dirty pages never pile up and the final sync finds at most a window left, while the
// receiving thread seldom stops for the disk.
// Only a hint: a file system without it simply leaves everything to the sync.
void OutputFile::start_writeback() {
  (void)::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                          SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
  if (flushed_ - waited_ > kWritebackWindow) {
    const std::uint64_t until = flushed_ - kWritebackWindow;
    (void)::sync_file_range(fd_, static_cast<off_t>(waited_), static_cast<off_t>(until - waited_),
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    waited_ = until;
  }
}

bool OutputFile::mark_written() {
  struct stat info {};
  if (!hash_known_ || ::fstat(fd_, &info) != 0) return false;
  const std::string mark = written_mark(info, hash_.value());
  return ::fsetxattr(fd_, kWrittenAttribute, mark.data(), mark.size(), 0) == 0;
}

Status OutputFile::sync() {
  if (::fsync(fd_) != 0) return os_failure(errno);
  trace_durability("fsync " + name_);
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

Result<Folder> Folder::open_or_create(const std::string& path, const std::string& own_root) {
  return walk(path, own_root, true);
}

Result<Folder> Folder::open_existing(const std::string& path, const std::string& own_root) {
  return walk(path, own_root, false);
}

Result<Folder> Folder::walk(const std::string& path, const std::string& own_root, bool create) {
  if (path.empty() || path.front() != '/') return os_failure(EINVAL);
  std::string user_root;
  if (!own_root.empty() && own_root.front() == '/') {
    user_root = std::filesystem::path(own_root).lexically_normal().string();
    while (user_root.size() > 1 && user_root.back() == '/') user_root.pop_back();
  }
  const auto within_root = [&user_root](const std::string& walked) {
    return !user_root.empty() &&
           (user_root == walked || (user_root.starts_with(walked) && user_root[walked.size()] == '/'));
  };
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

    const bool follow = within_root(walked);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int next = ::openat(folder.fd_, name.c_str(), flags);
    bool made = false;
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(folder.fd_, name.c_str(), 0777) == 0) {
        made = true;
        // A new folder is only there for good once its parent's entry is on the disk.
        (void)sync_folder_at(folder.fd_, walked.substr(0, walked.size() - name.size() - 1));
      } else if (errno != EEXIST) {
        const int error = errno;
        folder.remove_created_if_empty();
        return os_failure(error);
      }
      next = ::openat(folder.fd_, name.c_str(), flags);
    }
    if (next < 0) {
      const int error = errno;
      struct stat info {};
      const bool link = !follow && ::fstatat(folder.fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(info.st_mode);
      folder.remove_created_if_empty();
      if (link) return fail_text("Not following the symbolic link at " + walked);
      // As mkdir would say it: a file in place of the folder itself exists, one on the way is
      // not a folder.
      return os_failure(error == ENOTDIR && last ? EEXIST : error);
    }
    if (made) {
      apply_user_umask(next, 0777);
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

Result<OutputFile> Folder::create_fresh(const std::string& name, unsigned mode) {
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return os_failure(errno);
  OutputFile file(fd);
  file.name_ = name;
  apply_user_umask(fd, mode);
  return file;
}

Status Folder::sync() {
  return sync_folder_at(fd_, path_);
}

Status Folder::put_in_place(OutputFile& file, const std::string& from, const std::string& to) {
  if (auto synced = file.sync(); !synced) return synced;
  if (auto closed = file.close(); !closed) return closed;
  if (auto renamed = rename(from, to); !renamed) return renamed;
  return sync();
}

std::vector<std::string> Folder::plain_files() const {
  std::vector<std::string> names;
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

std::pair<std::uint64_t, std::uint64_t> Folder::identity() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return {0, 0};
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Status Folder::rename(const std::string& from, const std::string& to) {
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return os_failure(errno);
  trace_durability("rename " + from + " " + to);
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

Result<OutputFile> Folder::open_to_continue(const std::string& name, std::uint64_t size) {
  const int fd = ::openat(fd_, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  OutputFile file(fd, size);
  file.name_ = name;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return os_failure(errno);
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != size ||
      ::lseek(fd, 0, SEEK_END) < 0) {
    return fail_text("the partial file is not as it was left");
  }
  // The mark's hash covers the whole file, so the part already there is read once more.
  std::vector<char> buffer(1 << 20);
  for (off_t at = 0; at < static_cast<off_t>(size);) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
    if (got <= 0) {
      file.hash_known_ = false;
      break;
    }
    file.hash_.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    at += got;
  }
  return file;
}

bool Folder::exists(const std::string& name) const {
  struct stat info {};
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::is_folder(const std::string& name) const {
  struct stat info {};
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

WrittenByUs Folder::written_by_us(const std::string& name) const {
  // A link or anything else but a plain file was never written by the program.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return WrittenByUs::no;
  struct stat info {};
  std::array<char, 96> buffer{};
  WrittenByUs answer = WrittenByUs::no;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const ssize_t length = ::fgetxattr(fd, kWrittenAttribute, buffer.data(), buffer.size());
    if (length < 0) {
      answer = is_unsupported(errno) ? WrittenByUs::unknown : WrittenByUs::no;
    } else {
      const std::string_view mark(buffer.data(), static_cast<std::size_t>(length));
      // Size and time first: a plain edit is told without reading the file.
      const std::string stamp = written_mark(info, 0);
      const std::string_view prefix(stamp.data(), stamp.size() - 16);
      if (mark.starts_with(prefix)) {
        const auto hash = hash_of(fd);
        if (hash && mark == written_mark(info, *hash)) answer = WrittenByUs::yes;
      }
    }
  }
  ::close(fd);
  return answer;
}

bool Folder::same_contents(const std::string& a, const std::string& b) const {
  const int fa = ::openat(fd_, a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const int fb = ::openat(fd_, b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  bool same = fa >= 0 && fb >= 0;
  std::array<char, 65536> ba{};
  std::array<char, 65536> bb{};
  while (same) {
    // Regular files on a local disk fill each read whole until the end.
    const ssize_t na = ::read(fa, ba.data(), ba.size());
    const ssize_t nb = ::read(fb, bb.data(), bb.size());
    if (na < 0 || nb < 0 || na != nb) {
      same = false;
    } else if (na == 0) {
      break;
    } else {
      same = std::equal(ba.begin(), ba.begin() + na, bb.begin());
    }
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

Status Folder::rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return os_failure(errno);
  // A file system without the flag: a hard link never replaces anything either.
  if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0) return os_failure(errno);
  (void)::unlinkat(fd_, from.c_str(), 0);
  return {};
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace corvella::platform
