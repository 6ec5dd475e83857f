// SPDX-License-Identifier: MIT
#include "download/local_path.h"

#include <algorithm>
#include <vector>

namespace corvella::download {

Result<std::string> validate_local_path(std::string_view path) {
  if (path.empty()) return fail(ErrorCode::invalid_argument, "Invalid download path");
  if (path.front() != '/') return fail(ErrorCode::invalid_argument, "Download path must be absolute");
  std::size_t start = 0;
  // The loop runs until start passes the end, so the last piece is checked too: "/a/.." splits
  // into "", "a" and "..", and the last piece fails.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..")
      return fail(ErrorCode::invalid_argument, "Invalid download path");
    start = end + 1;
  }
  return std::string(path);
}

bool is_below(std::string_view path, std::string_view root) {
  const auto names = [](std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      const std::string_view name = text.substr(start, end - start);
      if (!name.empty() && name != ".") out.push_back(name);
      start = end + 1;
    }
    return out;
  };
  const auto inner = names(path);
  const auto outer = names(root);
  // The path must have more names than the root: "/a/b/c" under "/a/b" gives [a,b,c] and [a,b]
  // with an equal prefix, so true; the root itself gives false.
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace corvella::download
