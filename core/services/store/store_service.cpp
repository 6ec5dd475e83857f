// SPDX-License-Identifier: MIT
#include "services/store/store_service.h"

#include <functional>
#include <string>

namespace corvella::services {

namespace {

using bridge::Args;
using bridge::Json;
using Document = KeyValueStore::Document;

Result<std::string> read_path(const Args& args) {
  auto path = args.required_path("path");
  if (!path.ok()) return path;
  if (!KeyValueStore::is_plain_file_name(path.value())) {
    return args.invalid("path", R"(expected a plain file name (not empty, no "/", not "." or ".."))");
  }
  return path;
}

// The bridge's JSON and the store's ordered JSON are two types of one library; values cross as is.
Json to_bridge(const Document& value) {
  Json converted(value);
  return converted;
}

Json opened_answer(const KeyValueStore::Opened& opened) {
  return Json{{"damaged", opened.damaged}};
}

// What an operation does to its document, with its arguments already read.
using DocumentChange = std::function<Result<Json>(Document& doc)>;
// Reads and checks an operation's arguments other than the path.
using DocumentOp = std::function<Result<DocumentChange>(const Args& args)>;

// A row that works on one open document. Every argument is read and checked before the document
// is opened, since opening may read the file or set a damaged one aside.
void add_document_row(bridge::CommandRegistry& registry, std::string name,
                      const std::shared_ptr<KeyValueStore>& store, DocumentOp op) {
  registry.add_simple(std::move(name), [store, op = std::move(op)](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.failure());
    auto change = op(args);
    if (!change.ok()) return fail(change.failure());
    auto doc = store->document(path.value());
    if (!doc.ok()) return fail(doc.failure());
    return change.value()(*doc.value());
  });
}

// An operation that takes no argument besides the path.
DocumentOp without_args(DocumentChange change) {
  return [change = std::move(change)](const Args&) -> Result<DocumentChange> { return change; };
}

}  // namespace

void register_store_service(bridge::CommandRegistry& registry, const std::shared_ptr<KeyValueStore>& store) {
  registry.add_simple("store.load", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.failure());
    auto opened = store->open(path.value());
    if (!opened.ok()) return fail(opened.failure());
    return opened_answer(opened.value());
  });
  registry.add_simple("store.reload", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.failure());
    auto opened = store->reload(path.value());
    if (!opened.ok()) return fail(opened.failure());
    return opened_answer(opened.value());
  });
  registry.add_simple("store.save", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.failure());
    if (auto saved = store->save(path.value()); !saved) return fail(saved.failure());
    return Json(nullptr);
  });

  // One member of an object, on the disk before the answer, without writing the whole file again:
  // for records that grow by one entry at a time.
  registry.add_simple("store.setMember", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.failure());
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.failure());
    auto member = args.required_string("member");
    if (!member.ok()) return fail(member.failure());
    auto value = args.required_value("value");
    const Document stored = value.ok() ? Document(value.value()) : Document(nullptr);
    if (auto set = store->set_member(path.value(), key.value(), member.value(), stored); !set) {
      return fail(set.failure());
    }
    return Json(nullptr);
  });

  add_document_row(registry, "store.get", store, [](const Args& args) -> Result<DocumentChange> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.failure());
    return DocumentChange([key = key.value()](Document& doc) -> Result<Json> {
      auto it = doc.find(key);
      return it == doc.end() ? Json(nullptr) : to_bridge(*it);
    });
  });
  add_document_row(registry, "store.set", store, [](const Args& args) -> Result<DocumentChange> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.failure());
    // The argument reader treats null like an absent key; both store null, which is a value too.
    auto value = args.required_value("value");
    return DocumentChange(
        [key = key.value(),
         value = value.ok() ? Document(value.value()) : Document(nullptr)](Document& doc) -> Result<Json> {
          doc[key] = value;
          return Json(nullptr);
        });
  });
  add_document_row(registry, "store.has", store, [](const Args& args) -> Result<DocumentChange> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.failure());
    return DocumentChange(
        [key = key.value()](Document& doc) -> Result<Json> { return Json(doc.contains(key)); });
  });
  add_document_row(registry, "store.delete", store, [](const Args& args) -> Result<DocumentChange> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.failure());
    return DocumentChange(
        [key = key.value()](Document& doc) -> Result<Json> { return Json(doc.erase(key) > 0); });
  });
  // The store has no defaults, so resetting it is clearing it.
  for (const char* name : {"store.clear", "store.reset"}) {
    add_document_row(registry, name, store, without_args([](Document& doc) -> Result<Json> {
                       doc = Document::object();
                       return Json(nullptr);
                     }));
  }
  add_document_row(registry, "store.keys", store, without_args([](Document& doc) -> Result<Json> {
                     Json keys = Json::array();
                     for (const auto& [key, value] : doc.items()) keys.push_back(key);
                     return keys;
                   }));
  add_document_row(registry, "store.values", store, without_args([](Document& doc) -> Result<Json> {
                     Json values = Json::array();
                     for (const auto& [key, value] : doc.items()) values.push_back(to_bridge(value));
                     return values;
                   }));
  add_document_row(registry, "store.entries", store, without_args([](Document& doc) -> Result<Json> {
                     Json entries = Json::array();
                     for (const auto& [key, value] : doc.items())
                       entries.push_back(Json::array({key, to_bridge(value)}));
                     return entries;
                   }));
  add_document_row(registry, "store.length", store,
                   without_args([](Document& doc) -> Result<Json> { return Json(doc.size()); }));
}

}  // namespace corvella::services
