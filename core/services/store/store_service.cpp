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
  auto path = args.required_string("path");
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

using DocumentOp = std::function<Result<Json>(Document& doc, const Args& args)>;

// A row that works on one open document; the document is opened first when it is not yet.
void add_document_row(bridge::CommandRegistry& registry, std::string name,
                      const std::shared_ptr<KeyValueStore>& store, DocumentOp op) {
  registry.add_simple(std::move(name), [store, op = std::move(op)](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.error());
    auto doc = store->document(path.value());
    if (!doc.ok()) return fail(doc.error());
    return op(*doc.value(), args);
  });
}

}  // namespace

void register_store_service(bridge::CommandRegistry& registry, const std::shared_ptr<KeyValueStore>& store) {
  registry.add_simple("store.load", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.error());
    auto opened = store->open(path.value());
    if (!opened.ok()) return fail(opened.error());
    return opened_answer(opened.value());
  });
  registry.add_simple("store.reload", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.error());
    auto opened = store->reload(path.value());
    if (!opened.ok()) return fail(opened.error());
    return opened_answer(opened.value());
  });
  registry.add_simple("store.save", [store](const Args& args) -> Result<Json> {
    auto path = read_path(args);
    if (!path.ok()) return fail(path.error());
    if (auto saved = store->save(path.value()); !saved) return fail(saved.error());
    return Json(nullptr);
  });

  add_document_row(registry, "store.get", store, [](Document& doc, const Args& args) -> Result<Json> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.error());
    auto it = doc.find(key.value());
    return it == doc.end() ? Json(nullptr) : to_bridge(*it);
  });
  add_document_row(registry, "store.set", store, [](Document& doc, const Args& args) -> Result<Json> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.error());
    // The argument reader treats null like an absent key; both store null, which is a value too.
    auto value = args.required_value("value");
    doc[key.value()] = value.ok() ? Document(value.value()) : Document(nullptr);
    return Json(nullptr);
  });
  add_document_row(registry, "store.has", store, [](Document& doc, const Args& args) -> Result<Json> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.error());
    return Json(doc.contains(key.value()));
  });
  add_document_row(registry, "store.delete", store, [](Document& doc, const Args& args) -> Result<Json> {
    auto key = args.required_string("key");
    if (!key.ok()) return fail(key.error());
    return Json(doc.erase(key.value()) > 0);
  });
  // The store has no defaults, so resetting it is clearing it.
  for (const char* name : {"store.clear", "store.reset"}) {
    add_document_row(registry, name, store, [](Document& doc, const Args&) -> Result<Json> {
      doc = Document::object();
      return Json(nullptr);
    });
  }
  add_document_row(registry, "store.keys", store, [](Document& doc, const Args&) -> Result<Json> {
    Json keys = Json::array();
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    return keys;
  });
  add_document_row(registry, "store.values", store, [](Document& doc, const Args&) -> Result<Json> {
    Json values = Json::array();
    for (const auto& [key, value] : doc.items()) values.push_back(to_bridge(value));
    return values;
  });
  add_document_row(registry, "store.entries", store, [](Document& doc, const Args&) -> Result<Json> {
    Json entries = Json::array();
    for (const auto& [key, value] : doc.items()) entries.push_back(Json::array({key, to_bridge(value)}));
    return entries;
  });
  add_document_row(registry, "store.length", store,
                   [](Document& doc, const Args&) -> Result<Json> { return Json(doc.size()); });
}

}  // namespace corvella::services
