// SPDX-License-Identifier: MIT
#include "services/store/key_value_store.h"

#include <cstdio>

#include "bridge/json_limits.h"
#include "platform/posix/files.h"
#include "services/store/journal_file.h"

namespace corvella::services {

bool KeyValueStore::is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

namespace {

using Document = KeyValueStore::Document;

Document parse_document(const std::string& text) {
  // Too deep a text is damaged too: everything below would recurse once per level.
  return bridge::nests_deeper_than(text, bridge::kMaxJsonNesting)
             ? Document(nlohmann::detail::value_t::discarded)
             : Document::parse(text, nullptr, /*allow_exceptions=*/false);
}

void apply_member(Document& doc, const std::string& key, const std::string& member, const Document& value) {
  auto& slot = doc[key];
  if (!slot.is_object()) slot = Document::object();
  slot[member] = value;
}

}  // namespace

Result<KeyValueStore::Opened> KeyValueStore::read(const std::string& name) {
  auto opened = read_file(name);
  if (!opened.ok()) return opened;
  if (auto replayed = replay_journal(name); !replayed) return fail(replayed.failure());
  return opened;
}

Status KeyValueStore::replay_journal(const std::string& name) {
  const std::string path = journal_path(name);
  if (!platform::file_exists(path)) return {};
  auto lines = read_journal_lines(path);
  if (!lines.ok()) return fail(lines.failure());
  Document& doc = documents_.at(name);
  for (const auto& line : lines.value()) {
    auto record = parse_document(line);
    // Only whole records of the shape set_member writes are applied; anything else is skipped.
    if (record.is_array() && record.size() == 3 && record[0].is_string() && record[1].is_string()) {
      apply_member(doc, record[0].get<std::string>(), record[1].get<std::string>(), record[2]);
    } else {
      std::fprintf(stderr, "[store] a damaged record of %s was skipped\n", path.c_str());
    }
  }
  // Folding now keeps the journal short and drops a torn last record for good. Should the file
  // not be written, the journal stays and the document still holds its changes.
  if (auto saved = save(name); !saved) {
    std::fprintf(stderr, "[store] %s could not be written: %s\n", name.c_str(), saved.error().c_str());
  }
  return {};
}

Result<KeyValueStore::Opened> KeyValueStore::read_file(const std::string& name) {
  // An empty folder would turn the name into a path at the root of the file system.
  if (folder_.empty()) return fail_text("the per-user data folder is unknown");
  const std::string path = file_path(name);
  auto text = read_whole_file(path);
  if (!text.ok()) return fail(text.failure());
  if (!text.value().has_value()) {
    documents_[name] = Document::object();
    return Opened{false};
  }
  auto parsed = parse_document(*text.value());
  if (!parsed.is_discarded() && parsed.is_object()) {
    documents_[name] = std::move(parsed);
    return Opened{false};
  }
  // Starting empty over the damaged file would lose it at the next save; keep it for the user.
  auto aside = set_file_aside(path);
  if (!aside.ok()) return fail(aside.failure());
  std::fprintf(stderr, "[store] %s was damaged and was kept as %s\n", name.c_str(), aside.value().c_str());
  documents_[name] = Document::object();
  return Opened{true};
}

std::optional<KeyValueStore::Document> KeyValueStore::peek(const std::string& name,
                                                           const std::string& key) const {
  if (folder_.empty()) return std::nullopt;
  auto text = read_whole_file(file_path(name));
  if (!text.ok() || !text.value().has_value()) return std::nullopt;
  auto parsed = parse_document(*text.value());
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  const auto found = parsed.find(key);
  if (found == parsed.end()) return std::nullopt;
  return *found;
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
  if (auto opened = read(name); !opened.ok()) return fail(opened.failure());
  return &documents_.at(name);
}

Status KeyValueStore::save(const std::string& name) {
  auto doc = document(name);
  if (!doc.ok()) return fail(doc.failure());
  const std::string text = (*doc)->dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
  if (auto written = write_file_atomically(file_path(name), text, hooks_); !written) return written;
  // The file now holds every change of the journal. A crash before the journal is gone replays
  // it over the file once more, which only sets members to values they were given before.
  return remove_journal(journal_path(name));
}

Status KeyValueStore::set_member(const std::string& name, const std::string& key, const std::string& member,
                                 const Document& value) {
  auto doc = document(name);
  if (!doc.ok()) return fail(doc.failure());
  const std::string record =
      Document::array({key, member, value}).dump(-1, ' ', false, Document::error_handler_t::replace);
  auto size = append_journal_line(journal_path(name), record);
  if (!size.ok()) return fail(size.failure());
  apply_member(**doc, key, member, value);
  if (size.value() >= kJournalFoldBytes) return save(name);
  return {};
}

}  // namespace corvella::services
