// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "services/store/atomic_file.h"
#include "util/indexed_ordered_map.h"
#include "util/result.h"

namespace corvella::services {

// JSON documents of key/value pairs, one per file name inside one folder. Each document is kept in
// memory once opened; save() writes it back whole. set_member() makes one small change durable at
// once through a journal beside the file, which is folded into the file when the document is next
// read or saved. Main thread only.
class KeyValueStore {
 public:
  // Keys keep the order in which they were first set, in memory and in the file.
  using Document = nlohmann::basic_json<IndexedOrderedMap>;  // the bridge's own JSON type

  struct Opened {
    // The file could not be read as a JSON object: it was set aside and the document starts empty.
    bool damaged = false;
  };

  // Made once at start: removes what interrupted saves left behind.
  explicit KeyValueStore(std::string folder, AtomicWriteHooks hooks = {})
      : folder_(std::move(folder)), hooks_(std::move(hooks)) {
    if (!folder_.empty()) remove_stale_temporaries(folder_);
  }

  // A plain file name: not empty, no "/", not "." or "..".
  [[nodiscard]] static bool is_plain_file_name(std::string_view name);

  // Reads the file unless the document is already open; a second open keeps the document as it is.
  Result<Opened> open(const std::string& name);
  // Reads the file again, dropping unsaved changes.
  Result<Opened> reload(const std::string& name);
  // The open document, opened first when it is not yet.
  Result<Document*> document(const std::string& name);
  Status save(const std::string& name);
  // The value at `key` as the file holds it, read without opening the document: a damaged file is
  // left for open() to report and set aside, and the journal's members are not applied.
  [[nodiscard]] std::optional<Document> peek(const std::string& name, const std::string& key) const;
  // Sets `member` of the object at `key` (made an object first when it is not one) and has the
  // change on the disk before answering, without rewriting the file.
  Status set_member(const std::string& name, const std::string& key, const std::string& member,
                    const Document& value);

  [[nodiscard]] std::string file_path(const std::string& name) const { return folder_ + "/" + name; }
  [[nodiscard]] std::string journal_path(const std::string& name) const {
    return file_path(name) + ".journal";
  }

  // A journal this long is folded into its file at the next change.
  static constexpr std::uint64_t kJournalFoldBytes = 256ULL * 1024ULL;

 private:
  Result<Opened> read(const std::string& name);
  Result<Opened> read_file(const std::string& name);
  // Applies the journal's changes to the open document and folds them into its file.
  Status replay_journal(const std::string& name);

  std::string folder_;
  AtomicWriteHooks hooks_;
  std::map<std::string, Document, std::less<>> documents_;
};

}  // namespace corvella::services
