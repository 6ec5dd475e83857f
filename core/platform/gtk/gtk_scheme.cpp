// SPDX-License-Identifier: MIT
// The program's own origin: its embedded files served under the custom scheme.
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/gtk_platform_impl.h"

namespace corvella::platform::gtk {

std::string start_address(const std::string& start_url) {
  // "app:/index.html" names an embedded file.
  if (start_url.rfind("app:", 0) == 0) return kAppOrigin + start_url.substr(4);
  return start_url;
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkPlatform*>(self)->serve(request);
}

void GtkPlatform::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Resource> resource;
  if (resources_ && uri != nullptr && g_str_has_prefix(uri, kAppOrigin) && path != nullptr) {
    resource = resources_(path);
  }
  if (!resource) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path != nullptr ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes stay in their string; GLib frees the string when the response is done with it.
  auto body = std::make_unique<std::string>(std::move(resource->bytes));
  const char* data = body->data();
  const std::size_t length = body->size();
  const auto size = static_cast<gint64>(length);
  GBytesPtr bytes(g_bytes_new_with_free_func(
      data, length, [](gpointer text) { delete static_cast<std::string*>(text); }, body.release()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), resource->content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace corvella::platform::gtk
