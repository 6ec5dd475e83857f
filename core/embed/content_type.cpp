// SPDX-License-Identifier: MIT
#include "embed/content_type.h"

#include <array>
#include <utility>

namespace corvella::embed {

namespace {
// Keys are lower case, which lets equals_ignoring_case lower only the extension side.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
    {"css", "text/css; charset=utf-8"},
    {"gif", "image/gif"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only a is lowered; b must already be lower case, as every key in kTypes is.
    if (ascii_lower(a[i]) != b[i]) return false;
  }
  return true;
}
}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  // Only the last path component counts, so a dot in a folder name is ignored: "/a.b/file" has no
  // extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A name that only starts with a dot has no extension: ".png" gives application/octet-stream.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& [known, type] : kTypes) {
    // Matching ignores case, so "Report.PNG" gives image/png; an unknown extension falls through
    // to plain bytes.
    if (equals_ignoring_case(extension, known)) return type;
  }
  return "application/octet-stream";
}

}  // namespace corvella::embed
