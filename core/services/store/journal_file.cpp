// SPDX-License-Identifier: MIT
#include "services/store/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/posix/files.h"
#include "services/store/atomic_file.h"
#include "services/store/file_handle.h"

namespace corvella::services {

namespace {

// A bare file name has no parent path, so "." stands for the current folder when that folder is
// synced.
std::string folder_of(const std::string& path) {
  auto parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

}  // namespace

Result<std::uint64_t> append_journal_line(const std::string& path, std::string_view line) {
  bool created = false;
  // An existing file is opened first without O_CREAT, so `created` is true only when this call
  // made the file; O_NOFOLLOW refuses a symbolic link at the path.
  int raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (raw < 0 && errno == ENOENT) {
    // O_EXCL with mode 0600 creates the file readable and writable by its owner only.
    raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    created = raw >= 0;
  }
  if (raw < 0) return os_failure(errno);
  Fd fd(raw);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return os_failure(errno);
  // The size before writing is the point a failed record is cut back to.
  const auto before = static_cast<std::uint64_t>(info.st_size);

  std::string record(line);
  record += '\n';
  Status written = write_all(fd.get(), record);
  // fdatasync flushes the data and the new length without the rest of the metadata.
  if (written && ::fdatasync(fd.get()) != 0) written = os_failure(errno);
  if (!written) {
    // Whatever part of the record reached the file would join the next record's line.
    if (::ftruncate(fd.get(), static_cast<off_t>(before)) == 0) (void)::fdatasync(fd.get());
    return fail(written.failure());
  }
  platform::trace_durability("fsync " + std::filesystem::path(path).filename().string());
  if (auto closed = fd.close(); !closed) return fail(closed.failure());
  // Only a newly made file's name must reach the folder on disk; an existing one is already there.
  if (created) {
    if (auto synced = platform::sync_folder(folder_of(path)); !synced) return fail(synced.failure());
  }
  // With 100 bytes before and a 20-byte line, this answers 121, counting the newline.
  return before + record.size();
}

Result<std::vector<std::string>> read_journal_lines(const std::string& path) {
  auto text = read_whole_file(path);
  if (!text.ok()) return fail(text.failure());
  std::vector<std::string> lines;
  if (!text.value().has_value()) return lines;
  std::string_view rest = *text.value();
  // Text after the last newline is never split off: "a\nb\nc" gives "a" and "b".
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

Status remove_journal(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    // A name past the file system's limit cannot have been made either.
    if (errno == ENOENT || errno == ENAMETOOLONG) return {};
    return os_failure(errno);
  }
  // The folder is flushed so the removal itself survives a power loss.
  return platform::sync_folder(folder_of(path));
}

}  // namespace corvella::services
