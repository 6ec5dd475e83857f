// SPDX-License-Identifier: MIT
// File-system steps of the core, with failures as the system's own text ("... (os error N)").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace corvella::platform {

// Creates the folder and every missing ancestor (0777 before the umask); an existing folder is fine.
// Each folder made is flushed into its parent.
Status create_directories(const std::string& path);

// Makes everything the process and the programs it starts (the web engine's processes) create
// owner-only, whatever the user's umask; files and folders made for the user (downloads, their
// folders, the start-at-login entry) still get the permissions the user's own umask gives. Call
// once at start, before any other thread or process exists.
void use_private_umask();
// The user's own umask once the process's is private; programs started for the user get it back.
[[nodiscard]] std::optional<unsigned> user_umask();

// Makes `path` an owner-only folder: created 0700 (and flushed into its parent) when missing,
// else set to 0700 with every folder below it 0700 and every file 0600. Links are left as they
// are and never followed.
Status make_owner_only(const std::string& path);

// Hears every step that makes a file durable ("fsync <name>", "rename <from> <to>", "fsync-dir
// <path>"), in the order they happen; tests use it to check that nothing counts before the disk
// holds it. Empty to stop listening.
using DurabilityTrace = std::function<void(const std::string& step)>;
void set_durability_trace(DurabilityTrace trace);
void trace_durability(const std::string& step);

// Flushes the folder's own entries (a rename or a new name in it) to the disk.
Status sync_folder_at(int folder_fd, const std::string& label);
Status sync_folder(const std::string& path);

// A fast 64-bit hash of a file's bytes, fed in pieces; the same bytes give the same value however
// they are cut.
class ContentHash {
 public:
  void add(std::string_view bytes);
  [[nodiscard]] std::uint64_t value() const;

 private:
  std::array<std::uint64_t, 4> lanes_{0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                                      0x27D4EB2F165667C5ULL};
  std::uint64_t length_ = 0;
  std::array<char, 32> pending_{};  // bytes of an unfinished block
  std::size_t pending_count_ = 0;
};

// A file opened for writing from scratch: a new name, never an existing file or a link (created
// 0666 before the umask). Large writes start the disk's writeback as they go, so that a sync at
// the end finds little left.
class OutputFile {
 public:
  static Result<OutputFile> create(const std::string& path);
  OutputFile(OutputFile&& other) noexcept
      : fd_(other.fd_),
        name_(std::move(other.name_)),
        hash_(other.hash_),
        hash_known_(other.hash_known_),
        written_(other.written_),
        flushed_(other.flushed_),
        waited_(other.waited_) {
    other.fd_ = -1;
  }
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

  // Records on the file, as an extended attribute, that the program wrote it as it is now (size,
  // modification time and a hash of the bytes written). False when the file system keeps no such
  // attributes.
  bool mark_written();

 private:
  friend class Folder;
  explicit OutputFile(int fd, std::uint64_t at = 0) : fd_(fd), written_(at), flushed_(at), waited_(at) {}
  void start_writeback();
  int fd_ = -1;
  std::string name_;           // for the durability trace
  ContentHash hash_;           // of every byte from the start of the file
  bool hash_known_ = true;     // false when the start of a continued file could not be read
  std::uint64_t written_ = 0;  // offset of the next byte
  std::uint64_t flushed_ = 0;  // writeback has been started for everything before this offset
  std::uint64_t waited_ = 0;   // everything before this offset has been written out
};

// Bytes written between two starts of writeback.
inline constexpr std::uint64_t kWritebackStep = 8ULL << 20;
// Bytes on their way to the disk before a write waits for the oldest of them.
inline constexpr std::uint64_t kWritebackWindow = 4 * kWritebackStep;

// Whether a file is still exactly what the program wrote there.
enum class WrittenByUs { yes, no, unknown /* the file system keeps no record */ };

// A folder reached from "/" one name at a time without following any symbolic link below the
// user's own folder, so that a link planted there can never redirect a write. Files are then
// made relative to it.
class Folder {
 public:
  // Opens `path`, creating each missing folder (0777 before the umask). Links up to and including
  // `own_root` are followed: it is the folder the user chose, wherever their own links put it. A
  // symbolic link anywhere below it (or anywhere at all without it) is refused.
  static Result<Folder> open_or_create(const std::string& path, const std::string& own_root = {});
  // The same walk, for clean-up: a missing folder is an error, never made.
  static Result<Folder> open_existing(const std::string& path, const std::string& own_root = {});
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  [[nodiscard]] const std::string& path() const { return path_; }
  // A new file named `name`, after removing whatever entry had that name (a stale file or a link,
  // never what a link points to); never opened through a link. Callers pass only names of their
  // own temporaries.
  Result<OutputFile> create_fresh(const std::string& name, unsigned mode = 0666);
  // Replaces `to` in one step; a link at `to` is replaced itself.
  Status rename(const std::string& from, const std::string& to);
  void remove_quietly(const std::string& name);
  // True when the folder has been deleted since it was opened.
  [[nodiscard]] bool is_removed() const;
  // Removes the folders this call created, deepest first, as long as they are still empty.
  void remove_created_if_empty();

  // The file `name`, to be continued at its end, which must be exactly `size` bytes away.
  Result<OutputFile> open_to_continue(const std::string& name, std::uint64_t size);
  // Whether an entry `name` exists (a link counts as itself), and whether it is a folder.
  [[nodiscard]] bool exists(const std::string& name) const;
  [[nodiscard]] bool is_folder(const std::string& name) const;
  // Whether the file `name` is still exactly what the program wrote there (never through a link).
  [[nodiscard]] WrittenByUs written_by_us(const std::string& name) const;
  // True when both files hold the same bytes.
  [[nodiscard]] bool same_contents(const std::string& a, const std::string& b) const;
  // Renames `from` to `to` only when nothing is at `to`; "File exists (os error 17)" otherwise.
  Status rename_no_replace(const std::string& from, const std::string& to);
  // Flushes the folder's entries to the disk.
  Status sync();
  // Puts a finished file in place so that it survives a power loss: the file is flushed and
  // closed, renamed over `to`, and the folder flushed. Only then has the file arrived.
  Status put_in_place(OutputFile& file, const std::string& from, const std::string& to);
  // The names of the plain files in the folder (links and folders left out).
  [[nodiscard]] std::vector<std::string> plain_files() const;
  // Tells folders apart whatever path reached them (device and inode).
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> identity() const;

 private:
  struct Created {
    int parent_fd;
    std::string name;
  };
  Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static Result<Folder> walk(const std::string& path, const std::string& own_root, bool create);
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
