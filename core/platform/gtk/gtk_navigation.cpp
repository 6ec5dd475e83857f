// SPDX-License-Identifier: MIT
// What a window with the bridge may show: the program's own pages, and nothing a link or a script
// could put in their place.
#include <string>

#include "platform/app_origin.h"
#include "platform/gtk/gtk_platform_impl.h"

namespace corvella::platform::gtk {

void GtkPlatform::guard_navigation(WindowRecord& record) {
  g_signal_connect(record.view, "decide-policy", G_CALLBACK(&GtkPlatform::on_decide_policy), &record);
  // A refused navigation must not leave an error page of the foreign address in its place.
  g_signal_connect(
      record.view, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) -> gboolean {
        return uri != nullptr && !is_app_url(uri) ? TRUE : FALSE;
      }),
      nullptr);
}

// Windows with the bridge show the program's own pages and nothing else. WebKit does not tell a
// navigation of the top frame from one of a sub-frame until the response, so the top frame's
// document of another origin is refused there, before it is shown; an https link the user clicked
// goes to the link handler instead, and no navigation ever opens a new window.
gboolean GtkPlatform::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (uri != nullptr && is_app_url(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  const std::string address = uri != nullptr ? uri : "";
  const bool ours = is_app_url(address);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && ours) return FALSE;
  const bool clicked =
      webkit_navigation_action_get_navigation_type(navigation) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(navigation) != FALSE;
  if (clicked && !ours && address.rfind("https://", 0) == 0 && record->platform->links_) {
    webkit_policy_decision_ignore(decision);
    record->platform->links_(address);
    return TRUE;
  }
  // Sub-frames may load other origins: their documents get neither the handle nor the relay.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace corvella::platform::gtk
