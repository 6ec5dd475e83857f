// SPDX-License-Identifier: MIT
#include "services/store/key_value_store.h"

#include <cstdio>

#include "bridge/json_limits.h"

namespace corvella::services {

bool KeyValueStore::is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Result<KeyValueStore::Opened> KeyValueStore::read(const std::string& name) {
  // An empty folder would turn the name into a path at the root of the file system.
  if (folder_.empty()) return fail("the per-user data folder is unknown");
  const std::string path = file_path(name);
  auto text = read_whole_file(path);
  if (!text.ok()) return fail(text.error());
  if (!text.value().has_value()) {
    documents_[name] = Document::object();
    return Opened{false};
  }
  // Too deep a file is damaged too: everything below would recurse once per level.
  auto parsed = bridge::nests_deeper_than(*text.value(), bridge::kMaxJsonNesting)
                    ? Document(nlohmann::detail::value_t::discarded)
                    : Document::parse(*text.value(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    documents_[name] = std::move(parsed);
    return Opened{false};
  }
  // Starting empty over the damaged file would lose it at the next save; keep it for the user.
  auto aside = set_file_aside(path);
  if (!aside.ok()) return fail(aside.error());
  std::fprintf(stderr, "[store] %s was damaged and was kept as %s\n", name.c_str(), aside.value().c_str());
  documents_[name] = Document::object();
  return Opened{true};
}

Result<KeyValueStore::Opened> KeyValueStore::open(const std::string& name) {
  if (documents_.contains(name)) return Opened{false};
  return read(name);
}

Result<KeyValueStore::Opened> KeyValueStore::reload(const std::string& name) {
  return read(name);
}

Result<KeyValueStore::Document*> KeyValueStore::document(const std::string& name) {
  if (auto it = documents_.find(name); it != documents_.end()) return &it->second;
  if (auto opened = read(name); !opened.ok()) return fail(opened.error());
  return &documents_.at(name);
}

Status KeyValueStore::save(const std::string& name) {
  auto doc = document(name);
  if (!doc.ok()) return fail(doc.error());
  const std::string text = (*doc)->dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
  return write_file_atomically(file_path(name), text, hooks_);
}

}  // namespace corvella::services
