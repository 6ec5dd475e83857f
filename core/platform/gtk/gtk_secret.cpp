// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_secret.h"

#include <memory>

namespace corvella::platform::gtk {

namespace {

// The item is found by this one attribute; the schema name sets the application apart.
constexpr const char* kAttribute = "item";
// Read, write and remove all pass kAttribute = kItemName, so all three act on the same single
// item.
constexpr const char* kItemName = "session";

// Moves the callback to the heap and gives up ownership so it can travel as GLib user data. Each
// box must be matched by exactly one unbox in the completion callback, or the callback leaks.
template <class Callback>
gpointer box(Callback callback) {
  return std::make_unique<Callback>(std::move(callback)).release();
}

// Takes ownership back, so the callback is deleted when the unique_ptr leaves scope, whichever
// return path the completion takes.
template <class Callback>
std::unique_ptr<Callback> unbox(gpointer data) {
  return std::unique_ptr<Callback>(static_cast<Callback*>(data));
}

// Consumes the error: it copies the message, then clears and frees the GError. A null error gets a
// fixed fallback text.
std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "the credential store did not answer";
  g_clear_error(&error);
  return message;
}

}  // namespace

// schema_.name points into schema_name_'s buffer. That pointer stays valid because the string is
// never changed afterwards and copies and moves are deleted. The second attribute entry, with a
// null name, ends the attribute list.
SecretItem::SecretItem(std::string schema_name, std::string label)
    : schema_name_(std::move(schema_name)), label_(std::move(label)) {
  schema_.name = schema_name_.c_str();
  schema_.flags = SECRET_SCHEMA_NONE;
  schema_.attributes[0] = {kAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema_.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
}

// Three outcomes reach the callback: an error becomes a failure, no error with no secret becomes
// an empty optional (no item stored), and otherwise the text.
void SecretItem::read(SecretAnswer answer) const {
  secret_password_lookup(
      &schema_, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto callback = unbox<SecretAnswer>(data);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_finish(result, &error);
        if (error != nullptr) return (*callback)(fail_text(take_message(error)));
        if (secret == nullptr) return (*callback)(std::optional<std::string>{});
        std::string text(secret);
        secret_password_free(secret);  // wipes the copy libsecret made
        (*callback)(std::optional<std::string>{std::move(text)});
      },
      box(std::move(answer)), kAttribute, kItemName, nullptr);
}

// Stores into the default collection under label_, matched by the same single attribute as read
// and remove.
void SecretItem::write(const std::string& secret, SecretDone done) const {
  secret_password_store(
      &schema_, SECRET_COLLECTION_DEFAULT, label_.c_str(), secret.c_str(), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto callback = unbox<SecretDone>(data);
        GError* error = nullptr;
        if (!secret_password_store_finish(result, &error)) return (*callback)(fail_text(take_message(error)));
        (*callback)({});
      },
      box(std::move(done)), kAttribute, kItemName, nullptr);
}

// Completes with success both when an item was removed and when none existed. Only a reported
// error fails.
void SecretItem::remove(SecretDone done) const {
  secret_password_clear(
      &schema_, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto callback = unbox<SecretDone>(data);
        GError* error = nullptr;
        // FALSE without an error only means there was nothing to remove.
        secret_password_clear_finish(result, &error);
        if (error != nullptr) return (*callback)(fail_text(take_message(error)));
        (*callback)({});
      },
      box(std::move(done)), kAttribute, kItemName, nullptr);
}

}  // namespace corvella::platform::gtk
