// SPDX-License-Identifier: MIT
#include "platform/posix/temporaries.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace corvella::platform {

namespace {

constexpr std::size_t kHashDigits = 16;

// FNV-1a: stable across builds and runs, so a later run still finds a partial file by its name.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

}  // namespace

std::string temporary_name_for(std::string_view target_name) {
  std::array<char, kHashDigits + 1> digits{};
  std::snprintf(digits.data(), digits.size(), "%016llx",
                static_cast<unsigned long long>(name_hash(target_name)));  // NOLINT(google-runtime-int)
  std::string name = ".";
  name.append(digits.data()).append(kTemporarySuffix);
  return name;
}

std::string temporary_path_for(const std::string& local_path) {
  std::filesystem::path path(local_path);
  // "/a/b/" names the folder b, as the final name of a path usually does.
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return (path / temporary_name_for("download")).string();
  return path.replace_filename(temporary_name_for(name)).string();
}

bool is_temporary_name(std::string_view name) {
  if (name.size() != 1 + kHashDigits + kTemporarySuffix.size()) return false;
  if (name.front() != '.' || !name.ends_with(kTemporarySuffix)) return false;
  const auto digits = name.substr(1, kHashDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void remove_leftovers_once(Folder& folder) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> done;
  // Held while removing: a download into the same folder waits, so it never loses its own file.
  std::lock_guard lock(mutex);
  if (!done.emplace(folder.path(), folder.identity()).second) return;
  for (const auto& name : folder.plain_files()) {
    if (is_temporary_name(name)) folder.remove_quietly(name);
  }
}

}  // namespace corvella::platform
