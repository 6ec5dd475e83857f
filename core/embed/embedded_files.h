// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace corvella::embed {

// One file of the page build, stored Brotli-compressed in the binary.
struct EmbeddedFile {
  std::string_view path;  // "/index.html"
  const std::uint8_t* data;
  std::size_t compressed_size;
  std::size_t size;
};

// The generated table, sorted by path.
[[nodiscard]] std::span<const EmbeddedFile> embedded_files();

// Looks a request path up ("/" and "" mean "/index.html"; a query or fragment is ignored).
[[nodiscard]] const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files,
                                                     std::string_view path);

[[nodiscard]] Result<std::string> decompress(const EmbeddedFile& file);

// The 32 x 32 application icon as raw RGBA, the windows' default icon.
[[nodiscard]] std::span<const std::uint8_t> default_window_icon_rgba();
inline constexpr int kDefaultWindowIconSide = 32;

}  // namespace corvella::embed
