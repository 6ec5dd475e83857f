// SPDX-License-Identifier: MIT
#include "services/store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/posix/files.h"
#include "services/store/file_handle.h"

namespace corvella::services {

namespace {

// A bare file name has no parent path; "." makes the current folder the place to create, write the
// temporary file and sync.
std::string parent_folder(const std::string& path) {
  auto parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Temporary names are the target's name plus this marker and six characters that mkostemp picks.
constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempRandom = 6;  // mkostemp's "XXXXXX"
// The longest single file name this code allows for.
constexpr std::size_t kNameMax = 255;

// Matches the shape built below, such as "store.json.tmp-a1B2c3"; an 11-character ".tmp-a1B2c3" is
// refused, since at least one character must come before the marker.
bool is_temporary_name(std::string_view name) {
  if (name.size() <= kTempMarker.size() + kTempRandom) return false;
  const auto tail = name.substr(name.size() - kTempRandom);
  return name.substr(name.size() - kTempRandom - kTempMarker.size(), kTempMarker.size()) == kTempMarker &&
         std::all_of(tail.begin(), tail.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// `temp` names the temporary file once it exists, and is emptied again once it has been renamed.
Status write_temp_and_rename(const std::string& path, std::string& temp, std::string_view bytes,
                             const AtomicWriteHooks& hooks) {
  // The name is shortened where the marker would push it past the file system's limit.
  const std::filesystem::path target(path);
  std::string base = target.filename().string();
  // At most 244 characters are kept, so base, marker and random part come to 255 at most; a
  // 250-character name loses its last 6.
  base.resize(std::min(base.size(), kNameMax - kTempMarker.size() - kTempRandom));
  const std::string pattern =
      (target.parent_path() / (base + std::string(kTempMarker) + std::string(kTempRandom, 'X'))).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp fills in the X's in place and creates the file exclusively; O_CLOEXEC keeps the
  // descriptor out of child processes.
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  // Set only once the file exists, so the caller unlinks nothing this call did not create.
  temp.assign(name.data());
  if (auto done = write_all(fd.get(), bytes); !done) return done;
  // The data is flushed before the rename, so the new name never points at bytes that are not yet
  // on the disk.
  if (::fsync(fd.get()) != 0) return os_failure(errno);
  const std::string temp_name = std::filesystem::path(temp).filename().string();
  platform::trace_durability("fsync " + temp_name);
  // Closed explicitly, so a late write error fails the save instead of being lost in the
  // destructor.
  if (auto closed = fd.close(); !closed) return closed;
  if (hooks.before_rename) hooks.before_rename(temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) return os_failure(errno);
  platform::trace_durability("rename " + temp_name + " " + target.filename().string());
  // Cleared after the rename, so the caller's cleanup cannot unlink the file now standing at
  // `path`.
  temp.clear();
  return {};
}

}  // namespace

Status write_file_atomically(const std::string& path, std::string_view bytes, const AtomicWriteHooks& hooks) {
  const std::string folder = parent_folder(path);
  if (auto made = platform::create_directories(folder); !made) return made;

  std::string temp;
  auto written = write_temp_and_rename(path, temp, bytes, hooks);
  if (!written) {
    // On any failure the temporary file is removed, leaving the old file untouched.
    if (!temp.empty()) ::unlink(temp.c_str());
    return written;
  }
  // The rename itself lives in the folder; flush it too, or a power loss may undo it.
  return platform::sync_folder(folder);
}

void remove_stale_temporaries(const std::string& folder) {
  std::error_code error;
  // An error opening or advancing the listing simply ends the walk.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Only regular files are removed; a folder with a matching name is kept.
    if (is_temporary_name(it->path().filename().string()) && it->is_regular_file(error)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

// Reads in 16 KiB chunks until read answers 0, retrying when a signal interrupts it.
Result<std::optional<std::string>> read_whole_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file is an empty optional rather than a failure, so callers can start from
    // nothing.
    if (errno == ENOENT) return std::optional<std::string>{};
    return os_failure(errno);
  }
  std::string text;
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return std::optional<std::string>{std::move(text)};
}

Result<std::string> set_file_aside(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string aside = path + ".damaged";
    if (attempt > 0) aside.append("-").append(std::to_string(attempt));
    struct stat info {};
    // lstat counts even a dangling link under the name as taken, so the rename never replaces it.
    if (::lstat(aside.c_str(), &info) == 0) continue;  // keep every earlier damaged copy
    // Any lookup error other than "no such file" ends the search.
    if (errno != ENOENT) return os_failure(errno);
    if (::rename(path.c_str(), aside.c_str()) != 0) return os_failure(errno);
    return aside;
  }
}

}  // namespace corvella::services
