// SPDX-License-Identifier: MIT
// File-system steps of the core, with failures as the system's own text ("... (os error N)").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace corvella::platform {

// Creates the folder and every missing ancestor (0777 before the umask); an existing folder is fine.
Status create_directories(const std::string& path);

// A file opened for writing from scratch (created 0666 before the umask, or truncated).
class OutputFile {
 public:
  static Result<OutputFile> create(const std::string& path);
  OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  Status write(std::string_view bytes);
  // Flushes to the disk itself, so that a rename that follows never exposes an empty file after
  // a power loss.
  Status sync();
  Status close();
  // The size of the open file itself, whatever its name points to now.
  Result<std::uint64_t> size() const;

 private:
  friend class Folder;
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A folder reached from "/" one name at a time without following any symbolic link, so that a
// link planted on the way can never redirect a write. Files are then made relative to it.
class Folder {
 public:
  // Opens `path`, creating each missing folder (0777 before the umask). A symbolic link anywhere
  // on the path is refused.
  static Result<Folder> open_or_create(const std::string& path);
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  [[nodiscard]] const std::string& path() const { return path_; }
  // A new file named `name`, after removing whatever entry had that name (a stale file or a link,
  // never what a link points to); never opened through a link.
  Result<OutputFile> create_fresh(const std::string& name);
  // Replaces `to` in one step; a link at `to` is replaced itself.
  Status rename(const std::string& from, const std::string& to);
  void remove_quietly(const std::string& name);
  // True when the folder has been deleted since it was opened.
  [[nodiscard]] bool is_removed() const;
  // Removes the folders this call created, deepest first, as long as they are still empty.
  void remove_created_if_empty();

 private:
  struct Created {
    int parent_fd;
    std::string name;
  };
  Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void release();
  int fd_ = -1;
  std::string path_;
  std::vector<Created> created_;  // outermost first; each parent_fd is owned
};

Result<std::uint64_t> file_size(const std::string& path);
// Replaces `to` in one step.
Status rename_file(const std::string& from, const std::string& to);
void remove_file_quietly(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace corvella::platform
