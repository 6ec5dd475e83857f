// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_signin.h"

#include <memory>

#include "platform/gtk/gobject_ptr.h"

namespace corvella::platform::gtk {

// The manager keeps its own reference to the script, so this function drops the one it created
// right after adding it. Only the top frame gets the script, at document start.
void add_page_script(WebKitUserContentManager* content, const std::string& script) {
  auto* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

// The callback is moved to the heap. The closure's destroy notifier deletes it when the handler is
// disconnected or the view is finalised. Only WEBKIT_LOAD_FINISHED calls it, and a null URI is
// passed as "".
void watch_page_loads(WebKitWebView* view, std::function<void(const std::string& url)> loaded) {
  using Sink = std::function<void(const std::string&)>;
  auto sink = std::make_unique<Sink>(std::move(loaded));
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        const char* uri = webkit_web_view_get_uri(web_view);
        (*static_cast<Sink*>(data))(uri != nullptr ? uri : "");
      }),
      sink.release(), +[](gpointer data, GClosure*) { delete static_cast<Sink*>(data); },
      static_cast<GConnectFlags>(0));
}

// The page address is copied to the heap, so the caller's string need not outlive the call. The
// destroy notifier frees it with the handler.
void show_on_load_failure(WebKitWebView* view, const std::string& page) {
  auto held = std::make_unique<std::string>(page);
  g_signal_connect_data(
      view, "load-failed",
      G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                     gpointer data) -> gboolean {
        // Compared as a prefix against the failing URI, so a failure of the offline page itself,
        // with any query, falls through to the engine instead of reloading itself.
        const auto& offline = *static_cast<std::string*>(data);
        // A load the user or a download ended on purpose is no failure; our own page failing
        // must not loop.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
            failing_uri == nullptr || g_str_has_prefix(failing_uri, offline.c_str())) {
          return FALSE;
        }
        GCharPtr escaped(g_uri_escape_string(failing_uri, nullptr, FALSE));
        const std::string address = offline + "?retry=" + escaped.get();
        webkit_web_view_load_uri(web_view, address.c_str());
        // TRUE marks the failure handled, which stops the engine's own error page.
        return TRUE;
      }),
      held.release(), +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
      static_cast<GConnectFlags>(0));
}

// The answer moves to the heap and its pointer is the async user data. A null world name runs the
// script in the page's own world.
void evaluate_for_json(WebKitWebView* view, const std::string& script, ScriptAnswer answer) {
  auto pending = std::make_unique<ScriptAnswer>(std::move(answer));
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        // Retaken here so the answer is freed on both the error and the success path.
        const std::unique_ptr<ScriptAnswer> reply(static_cast<ScriptAnswer*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          std::string message = error != nullptr ? error->message : "script evaluation failed";
          if (error != nullptr) g_error_free(error);
          (*reply)(fail_text(std::move(message)));
          return;
        }
        // Adopting the returned value releases it at scope end. It stays alive while `value` is
        // still read below.
        auto owned = adopt(value);
        // Undefined has no JSON form; it means the same as null here.
        GCharPtr json(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
        (*reply)(std::string(json ? json.get() : "null"));
      },
      pending.release());
}

}  // namespace corvella::platform::gtk
