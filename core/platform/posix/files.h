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

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

Result<std::uint64_t> file_size(const std::string& path);
// Replaces `to` in one step.
Status rename_file(const std::string& from, const std::string& to);
void remove_file_quietly(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace corvella::platform
