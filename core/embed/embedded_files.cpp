// SPDX-License-Identifier: MIT
#include "embed/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace corvella::embed {

// The table must be sorted by path in the same byte order that `string_view`'s `<` uses, because
// the lookup below is a binary search over it.
const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path) {
  // Everything from the first `?` or `#` is cut, so "/app.js?v=2#top" is looked up as "/app.js"; a
  // bare "?x" becomes empty and then falls through to the index.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  auto it =
      std::lower_bound(files.begin(), files.end(), path,
                       [](const EmbeddedFile& file, std::string_view wanted) { return file.path < wanted; });
  // `lower_bound` only gives the first entry not less than the path, so an exact comparison is
  // still needed to tell a hit from a neighbour.
  if (it == files.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> decompress(const EmbeddedFile& file) {
  // Sized to the recorded decompressed length: output that would not fit makes the decoder fail,
  // and output that comes out shorter is caught by the size check below.
  std::string out(file.size, '\0');
  std::size_t decoded_size = out.size();
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): brotli works on bytes
  auto* target = reinterpret_cast<std::uint8_t*>(out.data());
  const auto status = BrotliDecoderDecompress(file.compressed_size, file.data, &decoded_size, target);
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.size) {
    return fail_text("embedded file " + std::string(file.path) + " is damaged");
  }
  return out;
}

}  // namespace corvella::embed
