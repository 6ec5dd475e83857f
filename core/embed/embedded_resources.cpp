// SPDX-License-Identifier: MIT
#include "embed/embedded_resources.h"

#include <cstdio>

#include "embed/content_type.h"

namespace corvella::embed {

platform::ResourceProvider embedded_resource_provider(std::span<const EmbeddedFile> files) {
  // The span is captured by value, so the table it views must live as long as the provider.
  return [files](std::string_view path) -> std::optional<platform::Resource> {
    const EmbeddedFile* file = find_embedded_file(files, path);
    if (file == nullptr) return std::nullopt;
    auto bytes = decompress(*file);
    // A damaged file is logged to stderr and then answered like an unknown path.
    if (!bytes.ok()) {
      std::fprintf(stderr, "%s\n", bytes.error().c_str());
      return std::nullopt;
    }
    return platform::Resource{std::move(bytes.value()), std::string(content_type_for(file->path))};
  };
}

}  // namespace corvella::embed
