// SPDX-License-Identifier: MIT
// The bridge channel: the scripts that give a page its handle on the core, calls from the page to
// the call handler with their replies, and events from the core to the page.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app_origin.h"
#include "platform/gtk/bridge_scripts.h"
#include "platform/gtk/gtk_platform_impl.h"

namespace corvella::platform::gtk {

void GtkPlatform::install_bridge(WebKitUserContentManager* content) {
  // Only documents of the embedded files get the handle and the relay.
  const std::string pattern = std::string(kAppOrigin) + "/*";
  const char* const allow_list[] = {pattern.c_str(), nullptr};
  auto* handle = webkit_user_script_new(kPageHandleScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, handle);
  webkit_user_script_unref(handle);
  auto* relay = webkit_user_script_new_for_world(kRelayScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld,
                                                 allow_list, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
}

void GtkPlatform::deliver_event(std::string_view label, std::string_view event,
                                std::string_view payload_json) {
  auto it = windows_.find(std::string(label));
  if (it == windows_.end() || !it->second->bridge) return;
  // The relay checks the document's origin as well; this spares a foreign page even the call.
  const char* uri = webkit_web_view_get_uri(it->second->view);
  if (uri == nullptr || !is_app_url(uri)) return;
  const std::string script = "window.__corvellaDeliver && window.__corvellaDeliver(" +
                             nlohmann::json(std::string(event)).dump() + ", " + std::string(payload_json) +
                             ");";
  webkit_web_view_evaluate_javascript(it->second->view, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

gboolean GtkPlatform::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  record->platform->handle_message(*record, value, reply);
  return TRUE;
}

void GtkPlatform::handle_message(WindowRecord& record, JSCValue* value, WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  auto context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  auto answer = [reply, context = std::shared_ptr<JSCContext>(context.release(), GObjectUnref{})](
                    Result<std::string> result) {
    if (result.ok()) {
      auto text = adopt(jsc_value_new_string(context.get(), result.value().c_str()));
      webkit_script_message_reply_return_value(reply, text.get());
    } else {
      // A NUL would end the C string early and cut the text there; it is shown escaped instead.
      std::string text;
      for (const char c : result.error()) {
        if (c == '\0') {
          text += "\\u0000";
        } else {
          text += c;
        }
      }
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    webkit_script_message_reply_unref(reply);
  };

  if (!jsc_value_is_string(value) || !call_handler_) {
    answer(fail_text("malformed call"));
    return;
  }
  // The relay's own envelope: the sender as its private world saw it, the name, and the arguments
  // as JSON text, which the registry checks for size and depth before parsing.
  GCharPtr text(jsc_value_to_string(value));
  auto message = nlohmann::json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
  if (!message.is_object() || !message.contains("name") || !message["name"].is_string() ||
      !message.contains("args") || !message["args"].is_string() || !message.contains("origin") ||
      !message["origin"].is_string() || !message.contains("topFrame") || !message["topFrame"].is_boolean()) {
    answer(fail_text("malformed call"));
    return;
  }
  // The view's address at the moment of the call: a window navigated elsewhere loses its access.
  const char* uri = webkit_web_view_get_uri(record.view);
  const CallOrigin origin{record.label, uri != nullptr ? uri : "", message["origin"].get<std::string>(),
                          message["topFrame"].get<bool>()};
  call_handler_(origin, message["name"].get<std::string>(), message["args"].get<std::string>(),
                std::move(answer));
}

}  // namespace corvella::platform::gtk
