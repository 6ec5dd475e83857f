// SPDX-License-Identifier: MIT
#include "download/local_copy.h"

#include <cerrno>
#include <filesystem>

#include "platform/posix/process.h"

namespace corvella::download {

std::string local_copy_name(std::string_view name, const std::tm& when, int number) {
  char stamp[32] = {};
  (void)std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M", &when);
  std::string label = " (local copy " + std::string(stamp);
  if (number > 1) label.append(" ").append(std::to_string(number));
  label += ")";
  // The extension stays last so that the copy still opens with the same program; a name that
  // only starts with a dot has none.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + label;
  return std::string(name.substr(0, dot)) + label + std::string(name.substr(dot));
}

bool must_keep(const platform::Folder& folder, const std::string& target, const std::string& part) {
  // Nothing there, or a folder (the rename then fails with the system's own text).
  if (!folder.exists(target) || folder.is_folder(target)) return false;
  switch (folder.written_by_us(target)) {
    case platform::WrittenByUs::yes:
      return false;
    case platform::WrittenByUs::no:
      return true;
    case platform::WrittenByUs::unknown:
      return !folder.same_contents(target, part);
  }
  return true;
}

Result<std::string> keep_local_copy(platform::Folder& folder, const std::string& target,
                                    const std::tm& when) {
  for (int number = 1; number <= 100; ++number) {
    const std::string copy = local_copy_name(target, when, number);
    auto moved = folder.rename_no_replace(target, copy);
    if (moved.ok()) return (std::filesystem::path(folder.path()) / copy).string();
    if (!folder.exists(copy)) return fail(moved.failure());
  }
  return fail_text(platform::system_error_text(EEXIST));
}

}  // namespace corvella::download
